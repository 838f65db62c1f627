#include "widgets/figurebox.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace qz::widgets {

namespace {

// A width wide enough for any box, at which a style lays out what a box of that width draws its
// text in: the frame, buttons and margins around the text take the rest, whatever the width.
constexpr int Probe = 1000;
// The line edit's own air on either side of its text, inside its contents.
constexpr int LineEditMargin = 2;
// Marks a box whose width follows its figure already.
const char* const KeptWhole = "qzKeptWhole";

int probeHeight(const QWidget* box)
{
    return std::max(box->height(), box->sizeHint().height());
}

// A line edit scrolls its text (hiding its first characters) once the text, the caret and the
// glyphs' overhang need more than its contents.
int lineEditWidth(const QLineEdit* e, const QString& text)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = QRect(0, 0, Probe, probeHeight(e));
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
    const QFontMetrics fm = e->fontMetrics();
    const int caret = e->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, e);
    const int overhang = std::max(0, -fm.minLeftBearing()) + std::max(0, -fm.minRightBearing());
    return Probe - contents.width() + 2 * LineEditMargin + fm.horizontalAdvance(text) + caret + overhang;
}

QLineEdit* innerEdit(const QAbstractSpinBox* box)
{
    return box->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
}

// A date or number box draws its text in a line edit laid over its edit field; the field is
// placed as the box places it: a date box with a calendar button as a combo's, any other as a
// spin box's.
int spinBoxWidth(const QAbstractSpinBox* box, const QString& text)
{
    const QLineEdit* edit = innerEdit(box);
    if (!edit)
        return 0;
    QRect field;
    const auto* date = qobject_cast<const QDateTimeEdit*>(box);
    if (date && date->calendarPopup()) {
        QStyleOptionComboBox opt;
        opt.initFrom(box);
        opt.rect = QRect(0, 0, Probe, probeHeight(box));
        opt.editable = true;
        opt.subControls = QStyle::SC_ComboBoxEditField;
        field = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    } else {
        QStyleOptionSpinBox opt;
        opt.initFrom(box);
        opt.rect = QRect(0, 0, Probe, probeHeight(box));
        opt.buttonSymbols = box->buttonSymbols();
        opt.frame = box->hasFrame();
        opt.subControls = QStyle::SC_SpinBoxEditField;
        field = box->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, box);
    }
    return Probe - field.width() + lineEditWidth(edit, text);
}

// A label draws its text inside its frame and margin, indented as a framed label indents it.
int labelWidth(const QLabel* l, const QString& text)
{
    const QFontMetrics fm = l->fontMetrics();
    int indent = l->indent();
    if (indent < 0 && l->frameWidth() > 0)
        indent = fm.horizontalAdvance(QLatin1Char('x')) / 2 - l->margin();
    const QMargins frame = l->contentsMargins();
    const int textWidth = fm.boundingRect(QRect(0, 0, 100000, 100000), int(l->alignment()), text).width();
    return frame.left() + frame.right() + 2 * l->margin() + std::max(0, indent) + textWidth;
}

QString shownText(const QWidget* box)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(box))
        return e->text();
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(box))
        return s->text();
    if (const auto* l = qobject_cast<const QLabel*>(box))
        return l->text();
    return {};
}

// Whether the text a box shows now is the clerk's, typed since the program last set it.
bool typedByClerk(const QWidget* box)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(box))
        return e->isModified();
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(box))
        if (const QLineEdit* edit = innerEdit(s))
            return edit->isModified();
    return false;
}

bool inLayout(const QLayout* layout, const QWidget* w)
{
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || inLayout(item->layout(), w))
            return true;
    }
    return false;
}

// A box a layout places, rather than the coordinates its window gave it.
bool placedByLayout(const QWidget* box)
{
    const QWidget* parent = box->parentWidget();
    return parent && inLayout(parent->layout(), box);
}

bool isLine(const QWidget* w)
{
    const auto* frame = qobject_cast<const QFrame*>(w);
    return frame && (frame->frameShape() == QFrame::HLine || frame->frameShape() == QFrame::VLine);
}

// Where the free room to the right of a box placed by its coordinates ends (the x of the first
// pixel it may not take): at the next control standing in its row, or the edge of the panel it
// stands on (a panel behind it, or its parent), two pixels short, as the designs keep them apart.
int rightLimit(const QWidget* box)
{
    constexpr int Gap = 2;
    const QWidget* parent = box->parentWidget();
    const QRect own = box->geometry();
    int limit = parent->contentsRect().right() + 1;
    for (const QObject* o : parent->children()) {
        const auto* other = qobject_cast<const QWidget*>(o);
        if (!other || other == box || other->isWindow() || !other->isVisibleTo(parent))
            continue;
        const QRect g = other->geometry();
        if (g.bottom() < own.top() || g.top() > own.bottom())
            continue; // not in the row
        const bool behind = g.left() <= own.left() && g.top() <= own.top() && g.bottom() >= own.bottom() && g.right() >= own.right();
        if (behind) {
            const auto* frame = qobject_cast<const QFrame*>(other);
            limit = std::min(limit, g.right() + 1 - (frame ? frame->frameWidth() : 0) - Gap);
        } else if (g.left() > own.left() && !(isLine(other) && g.height() < g.width())) {
            limit = std::min(limit, g.left() - Gap);
        }
    }
    return limit;
}

// A box's new least width reaches every layout up to its window, also while the window is still
// to be shown: Qt tells a layout only of a shown box's change, and a window laid out before the
// figure came would open as narrow as before it.
void tellLayouts(QWidget* box)
{
    for (QWidget* w = box; w && !w->isWindow(); w = w->parentWidget()) {
        w->updateGeometry();
        if (QLayout* l = w->parentWidget() ? w->parentWidget()->layout() : nullptr)
            l->invalidate();
    }
}

// Follows a box's text, font and style with its width.
class FigureWidthKeeper : public QObject {
public:
    // figuresOnly: the box keeps whole only a text that is a figure (IsFigureText); a name or
    // a note leaves it as its window made it.
    FigureWidthKeeper(QWidget* box, bool figuresOnly)
        : QObject(box)
        , m_box(box)
        , m_figuresOnly(figuresOnly)
        , m_floor(box->minimumWidth())
    {
        box->installEventFilter(this);
        if (auto* e = qobject_cast<QLineEdit*>(box))
            connect(e, &QLineEdit::textChanged, this, [this] { refresh(); });
        else if (auto* s = qobject_cast<QAbstractSpinBox*>(box); s && innerEdit(s))
            connect(innerEdit(s), &QLineEdit::textChanged, this, [this] { refresh(); });
        refresh();
    }

    void refresh()
    {
        const QString text = shownText(m_box);
        m_shown = text;
        // The clerk's typing scrolls in the width the box has: it never pushes the row apart.
        if (typedByClerk(m_box))
            return;
        const int need = !m_figuresOnly || IsFigureText(text) ? FigureWidth(m_box, text) : 0;
        if (placedByLayout(m_box)) {
            // A label unpinned asks its layout for its one line of text itself, at once.
            const bool ownHint = m_floor == 0 && qobject_cast<QLabel*>(m_box);
            const int width = ownHint ? 0 : std::max(m_floor, need);
            if (m_box->minimumWidth() != width) {
                m_box->setMinimumWidth(width);
                tellLayouts(m_box);
            }
            return;
        }
        if (!m_box->parentWidget())
            return;
        // Placed by its coordinates: from the width its window gave it, into the free room of
        // its row and no further.
        if (m_box->width() != m_applied)
            m_design = m_box->width();
        const int room = std::max(m_design, rightLimit(m_box) - m_box->x());
        const int width = std::clamp(need, m_design, room);
        if (width != m_box->width())
            m_box->resize(width, m_box->height());
        m_applied = m_box->width();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_box)
            return false;
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
            refresh();
            break;
        case QEvent::Paint:
            // A label says nothing when its text changes; the text it is about to draw does.
            if (qobject_cast<QLabel*>(m_box) && static_cast<QLabel*>(m_box)->text() != m_shown) {
                m_shown = static_cast<QLabel*>(m_box)->text();
                QTimer::singleShot(0, this, [this] { refresh(); });
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* m_box;
    bool m_figuresOnly;
    int m_floor;
    int m_design = 0;
    int m_applied = -1;
    QString m_shown;
};

// Whether a control is a part of another control (a combo's edit, a date box's edit, a list's
// cell editor), which that control lays out.
bool isPart(const QWidget* w)
{
    for (const QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QComboBox*>(p)
            || qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QCalendarWidget*>(p))
            return true;
    return w->objectName().startsWith(QLatin1String("qt_"));
}

// The boxes the rule keeps: framed line edits (not a password's), date and number boxes, and
// framed labels of one line of plain text, that stand in a layout or on a panel placed by
// coordinates. An edit laid over a grid's cell (frameless, outside its window's layout) is the
// grid's.
bool keptByRule(const QWidget* w)
{
    // The kinds of box first: every widget shown passes here.
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        if (!e->hasFrame() || e->echoMode() != QLineEdit::Normal)
            return false;
    } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->frameShape() == QFrame::NoFrame || isLine(l) || l->wordWrap() || l->textFormat() == Qt::RichText
            || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
            return false;
    } else if (!qobject_cast<const QAbstractSpinBox*>(w)) {
        return false;
    }
    if (w->isWindow() || isPart(w) || w->property(KeptWhole).toBool())
        return false;
    const QWidget* parent = w->parentWidget();
    return parent && (!parent->layout() || placedByLayout(w));
}

class FigureRule : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Polished before its window first lays it out, so that the window opens as wide as its
        // figures; a box shown without having been polished yet is taken when shown.
        if ((event->type() == QEvent::Polish || event->type() == QEvent::Show) && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            if (keptByRule(w)) {
                w->setProperty(KeptWhole, true);
                new FigureWidthKeeper(w, true);
            }
        }
        return false;
    }
};

// Marks a name box already watched.
const char* const NameStart = "qzNameStart";

// Shows a name box's name from its start and keeps its list as wide as its widest entry.
class NameBoxKeeper : public QObject {
public:
    explicit NameBoxKeeper(QComboBox* box)
        : QObject(box)
        , m_box(box)
    {
        box->installEventFilter(this);
        watchEdit();
        // The list is measured as it is filled, so that it opens as wide as its entries however
        // soon after: the entries added only, the whole list when entries go.
        QAbstractItemModel* model = box->model();
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
            if (!parent.isValid())
                widenList(first, last);
        });
        connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
            widenList(from.row(), to.row());
        });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { fitList(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] { fitList(); });
        fitList();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        QLineEdit* edit = m_box->lineEdit();
        if (watched == m_box && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
            fitList();
        if (watched == m_box && event->type() == QEvent::ChildAdded)
            watchEdit(); // a combo made editable after it was watched
        if (edit && watched == edit) {
            if (event->type() == QEvent::FocusOut)
                QTimer::singleShot(0, this, [this] { showStart(); });
            else if (event->type() == QEvent::FocusIn)
                // The box selects its whole name as Tab enters it, the caret (and so the view) at
                // the name's end: the same selection, the caret at the start, once the focus
                // has come in, and only while nothing has been typed over it.
                QTimer::singleShot(0, this, [this] {
                    QLineEdit* e = m_box->lineEdit();
                    const qsizetype n = e ? e->text().size() : 0;
                    if (e && n > 0 && e->hasFocus() && e->selectionStart() == 0 && e->selectedText().size() == n
                        && e->cursorPosition() == n)
                        e->setSelection(int(n), -int(n));
                });
        }
        return false;
    }

private:
    void watchEdit()
    {
        QLineEdit* edit = m_box->lineEdit();
        if (!edit || edit == m_edit)
            return;
        m_edit = edit;
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this] { showStart(); });
        showStart();
    }

    // A name the program put in the box (not one being typed, nor a completion being offered
    // while the clerk is in the box) is shown from its start.
    void showStart()
    {
        QLineEdit* e = m_box->lineEdit();
        if (e && !e->hasFocus() && !e->isModified() && e->cursorPosition() != 0)
            e->setCursorPosition(0);
    }

    void widenList(int first, int last)
    {
        const QFontMetrics fm(m_box->view()->font());
        int widest = m_widest;
        for (int i = std::max(0, first); i <= last && i < m_box->count(); ++i)
            widest = std::max(widest, fm.horizontalAdvance(m_box->itemText(i)));
        if (widest != m_widest) {
            m_widest = widest;
            applyListWidth();
        }
    }

    void fitList()
    {
        m_widest = 0;
        widenList(0, m_box->count() - 1);
        applyListWidth();
    }

    void applyListWidth()
    {
        QAbstractItemView* view = m_box->view();
        const QStyle* style = view->style();
        // The entry's margins as the list draws it, the list's frame and a scroll bar beside it.
        const int margins = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1) + 8;
        const int frame = 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, view);
        const int bar = style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        int width = m_widest > 0 ? m_widest + margins + frame + bar : 0;
        if (const QScreen* screen = m_box->screen())
            width = std::min(width, screen->availableGeometry().width());
        if (view->minimumWidth() != width)
            view->setMinimumWidth(width);
    }

    QComboBox* m_box;
    QPointer<QLineEdit> m_edit;
    int m_widest = 0;
};

} // namespace

int FigureWidth(const QWidget* box, const QString& text)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(box))
        return lineEditWidth(e, text);
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(box))
        return spinBoxWidth(s, text);
    if (const auto* l = qobject_cast<const QLabel*>(box))
        return labelWidth(l, text);
    return 0;
}

void KeepFigureWhole(QWidget* box)
{
    if (!box || box->property(KeptWhole).toBool())
        return;
    box->setProperty(KeptWhole, true);
    if (auto* l = qobject_cast<QLabel*>(box)) {
        // A label's own smallest size is its text on one line: nothing must pin it narrower.
        l->setWordWrap(false);
        l->setMinimumWidth(0);
        return;
    }
    new FigureWidthKeeper(box, false);
}

bool IsFigureText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 40 || t.startsWith(QLatin1Char('/')) || t.contains(QLatin1Char('\\')))
        return false;
    // A date with its time is the one figure with a blank in it.
    static const QRegularExpression dateTime(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2} \\d{1,2}:\\d{2}(:\\d{2})?$"));
    if (t.contains(QLatin1Char(' ')))
        return dateTime.match(t).hasMatch();
    // The figure, then perhaps its unit (a character or two: 盒, 元, kg).
    int end = int(t.size());
    for (int unit = 0; unit < 2 && end > 1 && t.at(end - 1).isLetter() && t.at(end - 1).unicode() > 0x7F; ++unit)
        --end;
    bool digit = false;
    for (int i = 0; i < end; ++i) {
        const QChar c = t.at(i);
        if (c.isDigit() && c.unicode() < 0x80)
            digit = true;
        else if (c.unicode() >= 0x80 ? c != QChar(0xFFE5) && c != QChar(0xA5) : !c.isLetterOrNumber() && !QStringLiteral(".,+-:%()#_").contains(c))
            return false;
    }
    return digit;
}

void KeepEveryFigureWhole(QCoreApplication& app)
{
    app.installEventFilter(new FigureRule(&app));
}

void LetNameGiveWay(QComboBox* box, int wantedWidth)
{
    if (!box)
        return;
    const QFontMetrics fm = box->fontMetrics();
    if (wantedWidth > 0)
        box->setMinimumContentsLength(int(std::ceil(double(wantedWidth) / std::max(1, fm.horizontalAdvance(QLatin1Char('X'))))));
    // Its size hint stays what it asks for; the minimum set here, below it, is what it gives way
    // to: four characters, the start of a code or a name.
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    opt.editable = box->isEditable();
    opt.frame = box->hasFrame();
    const QSize text(fm.horizontalAdvance(QString(4, QLatin1Char('0'))), fm.height());
    box->setMinimumWidth(box->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, text, box).width());
    if (!box->property(NameStart).toBool()) {
        box->setProperty(NameStart, true);
        new NameBoxKeeper(box);
    }
}

} // namespace qz::widgets
