#include "widgets/windowlook.h"

#include "data/mainframe.h"
#include "data/shareddata.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/twips.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLayout>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

namespace qz::widgets {

using namespace qz::data;

bool IsWinNT()
{
    return true;
}

// ---------------------------------------------------------------------------------------------
// Scaling

namespace {

constexpr int BaseScreenWidth = 800;
constexpr int BaseScreenHeight = 600;

// The window as the desktop sees it: a child window of the main window lives in a sub-window
// frame, and it is that frame which has a size, a place and a maximised state.
QWidget* frameOf(QWidget* window)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
        return sub;
    return window;
}

// The nearest class of Qt's own that the widget is made from.
const char* qtClassOf(const QWidget* widget)
{
    const QMetaObject* meta = widget->metaObject();
    while (meta && meta->className()[0] != 'Q')
        meta = meta->superClass();
    return meta ? meta->className() : "";
}

// Plain panels hold controls that were placed on them; composite controls (combos, grids,
// spin boxes) lay out their own parts, which are not controls of the window.
bool holdsControls(const QWidget* widget)
{
    const QByteArray cls(qtClassOf(widget));
    return cls == "QWidget" || cls == "QFrame" || cls == "QGroupBox";
}

void collectControls(QWidget* container, QList<QWidget*>& out);

void collectPage(QWidget* page, QList<QWidget*>& out)
{
    if (page)
        collectControls(page, out);
}

void collectControls(QWidget* container, QList<QWidget*>& out)
{
    for (QObject* child : container->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || widget->isWindow() || widget->objectName().startsWith(QLatin1String("qt_")))
            continue;
        out.append(widget);
        if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                collectPage(tabs->widget(i), out);
        } else if (auto* stack = qobject_cast<QStackedWidget*>(widget)) {
            for (int i = 0; i < stack->count(); ++i)
                collectPage(stack->widget(i), out);
        } else if (auto* scroll = qobject_cast<QScrollArea*>(widget)) {
            collectPage(scroll->widget(), out);
        } else if (holdsControls(widget)) {
            collectControls(widget, out);
        }
    }
}

bool isLine(const QWidget* widget)
{
    const auto* frame = qobject_cast<const QFrame*>(widget);
    return frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine);
}

// A layout places its widgets itself; a position set from outside would not last.
bool placedByLayout(const QWidget* widget)
{
    const QWidget* parent = widget->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget*>(widget)) >= 0;
}

int scaled(int value, float ratio)
{
    return int(std::lround(double(float(value) * ratio)));
}

QFont scaledFont(QFont font, float ratio)
{
    if (font.pointSizeF() > 0)
        font.setPointSizeF(double(float(font.pointSizeF()) * ratio));
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, scaled(font.pixelSize(), ratio)));
    return font;
}

QSize screenPixelsOf(QWidget* window)
{
    QScreen* screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().size() : QSize(BaseScreenWidth, BaseScreenHeight);
}

bool isMaximized(QWidget* frame)
{
    return frame->windowState().testFlag(Qt::WindowMaximized);
}

} // namespace

float FontScaleRatio(QSize screenPixels)
{
    // Text grows with the lesser of the two: on a screen wider than 4:3 (1280 × 800) the boxes
    // grow 1.33 times in height while the width grows 1.6 times, and a font grown by the width
    // would outgrow every caption and box it stands in. On a 4:3 screen both ratios are one.
    return std::min(float(screenPixels.width()) / float(BaseScreenWidth), float(screenPixels.height()) / float(BaseScreenHeight));
}

void ScaleFormControls(QWidget* window)
{
    if (window)
        ScaleFormControls(window, screenPixelsOf(window));
}

void ScaleFormControls(QWidget* window, QSize screenPixels)
{
    if (!window || (screenPixels.width() == BaseScreenWidth && screenPixels.height() == BaseScreenHeight))
        return;
    const float heightRatio = float(screenPixels.height()) / float(BaseScreenHeight);
    const float widthRatio = float(screenPixels.width()) / float(BaseScreenWidth);
    const float fontRatio = FontScaleRatio(screenPixels);

    QWidget* frame = frameOf(window);
    if (!isMaximized(frame)) {
        const QSize size = frame->size();
        frame->resize(size.width(), scaled(size.height(), heightRatio));
        frame->resize(scaled(size.width(), widthRatio), frame->height());
    }

    // Read every control first: a panel's font passes to the controls on it, so scaling them
    // one after the other from what they show would scale some twice.
    QList<QWidget*> controls;
    collectControls(window, controls);
    struct Original {
        QPointer<QWidget> widget;
        QRect geometry;
        QFont font;
    };
    QList<Original> originals;
    originals.reserve(controls.size());
    for (QWidget* w : controls)
        originals.append({w, w->geometry(), w->font()});

    for (const Original& o : originals) {
        QWidget* w = o.widget;
        if (!w)
            continue;
        const QRect g = o.geometry;
        if (isLine(w)) {
            const int x1 = scaled(g.left(), widthRatio);
            const int x2 = scaled(g.left() + g.width(), widthRatio);
            const int y1 = scaled(g.top(), heightRatio);
            const int y2 = scaled(g.top() + g.height(), heightRatio);
            w->setGeometry(x1, y1, x2 - x1, y2 - y1);
            continue;
        }
        if (!placedByLayout(w)) {
            // Each value on its own, so that one the widget bounds does not hold up the rest.
            w->move(w->x(), scaled(g.top(), heightRatio));
            w->move(scaled(g.left(), widthRatio), w->y());
            w->resize(w->width(), scaled(g.height(), heightRatio));
            w->resize(scaled(g.width(), widthRatio), w->height());
        }
        w->setFont(scaledFont(o.font, fontRatio));
    }
}

void SetupDataForm(QWidget* window)
{
    if (window)
        SetupDataForm(window, screenPixelsOf(window));
}

void SetupDataForm(QWidget* window, QSize screenPixels)
{
    if (!window)
        return;
    ScaleFormControls(window, screenPixels);
    // The data windows once had their background label decorated by a bought-in control at
    // this point; their look no longer depends on it, so there is nothing to call.
    QWidget* frame = frameOf(window);
    if (isMaximized(frame))
        return;
    frame->move(ui::TwipsToPixels(100, ui::TwipsPerPixel(window)),
                ui::TwipsToPixels(100, ui::TwipsPerPixel(window, Qt::Vertical)));
}

// ---------------------------------------------------------------------------------------------
// Grid column widths

namespace {

void alignColumnLeft(ui::FlexGrid& grid, int col)
{
    QTableWidget* table = grid.view();
    if (!table || col < 1 || col - 1 >= table->columnCount())
        return;
    // The grid draws every cell as its heading is aligned, those written later too.
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    if (QTableWidgetItem* heading = table->horizontalHeaderItem(col - 1))
        heading->setTextAlignment(left);
    for (int r = 0; r < table->rowCount(); ++r)
        if (QTableWidgetItem* item = table->item(r, col - 1))
            item->setTextAlignment(left);
}

QString colKey(int col)
{
    return QStringLiteral("Col") + QString::number(col);
}

// A stored width as whole twips; a text that is no number, or no width at all, reads as 0.
int storedWidth(const QString& text)
{
    double value = 0;
    try {
        value = rt::LeadingNumber(text);
    } catch (const std::exception&) {
        value = 0;
    }
    if (!std::isfinite(value) || value > double(INT_MAX) || value < double(INT_MIN))
        return 0;
    return int(std::nearbyint(value));
}

} // namespace

void SaveGridColWidths(ui::FlexGrid& grid)
{
    const QString appName = session().SettingsAppName;
    for (int n = 0; n < grid.cols(); ++n) {
        const QString width = QString::number(grid.colWidth(n));
        settings::SaveSetting(appName, grid.tag(), colKey(n), width);
        if (grid.isClerkColWidth(n))
            settings::SaveSetting(appName, grid.tag(), ClerkWidthKey(n), width);
        else
            settings::DeleteSetting(appName, grid.tag(), ClerkWidthKey(n));
    }
}

void LoadGridColWidths(ui::FlexGrid& grid)
{
    const QString appName = session().SettingsAppName;
    for (int n = 0; n < grid.cols(); ++n) {
        const QString text = settings::GetSetting(appName, grid.tag(), colKey(n), QString::number(grid.colWidth(n)));
        // The clerk's own width only while the width stored beside it is still that one: a
        // program that knows no clerk's widths may have stored another since.
        if (settings::GetSetting(appName, grid.tag(), ClerkWidthKey(n), QString()) == text)
            grid.setClerkColWidth(n, storedWidth(text));
        else
            grid.setColWidth(n, storedWidth(text));
        if (n > 0)
            alignColumnLeft(grid, n);
        if (grid.colWidth(n) < 50)
            grid.setColWidth(n, 0);
    }
}

QString ClerkWidthKey(int col)
{
    return QStringLiteral("HandCol") + QString::number(col);
}

// ---------------------------------------------------------------------------------------------
// List look

QPointer<QTreeWidget>& CurrentListView()
{
    static QPointer<QTreeWidget> list;
    return list;
}

namespace {

bool askColor(QColor& color)
{
    bool ok = false;
    if (LookDialogScript::askColor(color, ok))
        return ok;
    const QColor chosen = QColorDialog::getColor(color, fMain());
    if (!chosen.isValid())
        return false;
    color = chosen;
    return true;
}

bool askFont(QFont& font)
{
    bool ok = false;
    if (LookDialogScript::askFont(font, ok))
        return ok;
    const QFont chosen = QFontDialog::getFont(&ok, font, fMain());
    if (ok)
        font = chosen;
    return ok;
}

void setListColor(QPalette::ColorRole role)
{
    QTreeWidget* list = CurrentListView();
    if (!list)
        return;
    QColor color = list->palette().color(role);
    if (!askColor(color) || !color.isValid() || !CurrentListView())
        return;
    QPalette palette = list->palette();
    palette.setColor(role, color);
    list->setPalette(palette);
}

// Columns the names-only views hid, so the report view shows exactly those again.
const char* const NameOnlyHidden = "qzNameOnlyHiddenColumns";

} // namespace

void SetListBackColor()
{
    setListColor(QPalette::Base);
}

void SetListForeColor()
{
    setListColor(QPalette::Text);
}

void SetListFont()
{
    QTreeWidget* list = CurrentListView();
    if (!list)
        return;
    QFont chosen = list->font();
    if (!askFont(chosen) || !CurrentListView())
        return;
    QFont font = list->font();
    font.setFamily(chosen.family());
    font.setBold(chosen.bold());
    if (chosen.pointSizeF() > 0)
        font.setPointSizeF(chosen.pointSizeF());
    else if (chosen.pixelSize() > 0)
        font.setPixelSize(chosen.pixelSize());
    font.setItalic(chosen.italic());
    font.setUnderline(chosen.underline());
    list->setFont(font);
}

void SetListViewMode(int mode)
{
    QTreeWidget* list = CurrentListView();
    if (!list || mode < 0 || mode > 3)
        return;
    QList<int> hiddenByUs;
    for (const QVariant& v : list->property(NameOnlyHidden).toList())
        hiddenByUs.append(v.toInt());

    if (mode == 3) {
        for (int c : hiddenByUs)
            if (c < list->columnCount())
                list->setColumnHidden(c, false);
        list->setProperty(NameOnlyHidden, QVariant());
        list->setHeaderHidden(false);
    } else {
        QVariantList hidden;
        for (int c : hiddenByUs)
            hidden.append(c);
        for (int c = 1; c < list->columnCount(); ++c) {
            if (!list->isColumnHidden(c)) {
                list->setColumnHidden(c, true);
                hidden.append(c);
            }
        }
        list->setProperty(NameOnlyHidden, hidden);
        list->setHeaderHidden(true);
    }
    const int icon = mode == 0 ? 32 : 16;
    list->setIconSize(QSize(icon, icon));
}

// ---------------------------------------------------------------------------------------------
// Dialog script

LookDialogScript& LookDialogScript::answerColor(const QColor& color)
{
    m_queue.append({Step::Color, color, QFont()});
    return *this;
}

LookDialogScript& LookDialogScript::answerFont(const QFont& font)
{
    m_queue.append({Step::Font, QColor(), font});
    return *this;
}

LookDialogScript& LookDialogScript::cancel()
{
    m_queue.append({Step::Cancel, QColor(), QFont()});
    return *this;
}

bool LookDialogScript::take(Shown shown, Step::Kind wanted, Step& step, bool& ok)
{
    LookDialogScript* script = current();
    if (!script)
        return false;
    ok = false;
    if (!script->m_queue.isEmpty()) {
        step = script->m_queue.takeFirst();
        ok = step.kind == wanted;
    }
    shown.answered = ok;
    script->m_shown.append(shown);
    return true;
}

bool LookDialogScript::askColor(QColor& color, bool& ok)
{
    Shown shown;
    shown.kind = Shown::Color;
    shown.proposedColor = color;
    Step step{};
    if (!take(shown, Step::Color, step, ok))
        return false;
    if (ok)
        color = step.color;
    return true;
}

bool LookDialogScript::askFont(QFont& font, bool& ok)
{
    Shown shown;
    shown.kind = Shown::Font;
    shown.proposedFont = font;
    Step step{};
    if (!take(shown, Step::Font, step, ok))
        return false;
    if (ok)
        font = step.font;
    return true;
}


QIcon ProgramIcon()
{
    QIcon icon;
    for (int side : {16, 32, 48}) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 128, 64));
        p.drawRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), side / 6.0, side / 6.0);
        p.setBrush(Qt::white);
        const double bar = side / 5.0;
        p.drawRect(QRectF((side - bar) / 2, side / 5.0, bar, side * 3 / 5.0));
        p.drawRect(QRectF(side / 5.0, (side - bar) / 2, side * 3 / 5.0, bar));
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

} // namespace qz::widgets
