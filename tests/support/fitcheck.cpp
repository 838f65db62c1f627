#include "support/fitcheck.h"

#include "support/shots.h"

#include "platform/ui/flexgrid.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QStyleOptionViewItem>
#include <QHeaderView>
#include <QTableWidget>
#include <QTransform>
#include <QTextDocument>
#include <QFontMetricsF>
#include <QRegularExpression>

#include <cmath>

namespace qz::test {

namespace {

QString plain(QString text)
{
    // An access key's ampersand is not drawn; a doubled one draws one.
    text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(1), QLatin1Char('&'));
    return text;
}

QString textOf(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    return {};
}

QString nameOf(const QWidget* w)
{
    const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    const QString text = textOf(w);
    return text.isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, text.left(30));
}

// Controls that are parts of another control (a combo's edit, a list's cells, a calendar's
// buttons) are that control's to lay out.
bool isPart(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QComboBox*>(p)
            || qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QCalendarWidget*>(p))
            return true;
    }
    return w->objectName().startsWith(QLatin1String("qt_"));
}

bool shown(const QWidget* w, const QWidget* window)
{
    return w->isVisibleTo(window) && !w->isWindow() && !isPart(w, window);
}

bool isRich(const QLabel* l)
{
    return l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
}

// The captions of a window: labels with text, check boxes, option buttons and push buttons.
QList<const QWidget*> captions(const QWidget* window)
{
    QList<const QWidget*> found;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!shown(w, window))
            continue;
        if (const auto* l = qobject_cast<const QLabel*>(w)) {
            if (!l->text().trimmed().isEmpty() && l->pixmap().isNull())
                found << w;
        } else if (qobject_cast<const QAbstractSpinBox*>(w)) {
            found << w; // a date or number box shows its whole value or none of it
        } else if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)
                   || qobject_cast<const QPushButton*>(w)) {
            if (!static_cast<const QAbstractButton*>(w)->text().trimmed().isEmpty())
                found << w;
        }
    }
    return found;
}

// Where a caption's text is drawn, in its parent's coordinates.
QRect textRect(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        QRect cr = l->contentsRect();
        const int m = l->margin();
        cr.adjust(m, m, -m, -m);
        if (isRich(l))
            return QRect(l->pos(), l->size()) & QRect(l->pos() + cr.topLeft(), l->sizeHint());
        const int flags = int(QStyle::visualAlignment(l->layoutDirection(), l->alignment()))
                          | (l->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const QRect text = l->fontMetrics().boundingRect(cr, flags, l->text());
        return text.intersected(l->rect()).translated(l->pos());
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w))
        return QRect(w->pos(), QSize(std::min(w->width(), w->sizeHint().width()), w->height()));
    return w->geometry();
}

bool fits(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->wordWrap())
            return l->heightForWidth(l->width()) <= l->height();
        if (isRich(l)) {
            const QSize hint = l->sizeHint();
            return hint.width() <= l->width() && hint.height() <= l->height() + 1;
        }
        // Blank lines that a caption pushes out of its box on the side it is not aligned to
        // (a leading line break under a bottom-aligned caption) show nothing. A caption that
        // names a box draws its access key's ampersand as an underline.
        QString text = l->buddy() ? plain(l->text()) : l->text();
        if (l->alignment() & Qt::AlignBottom)
            while (text.startsWith(QLatin1Char('\n')))
                text.remove(0, 1);
        if (l->alignment() & Qt::AlignTop)
            while (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
        QRect room = l->contentsRect();
        room.adjust(l->margin(), l->margin(), -l->margin(), -l->margin());
        const QSize need = l->fontMetrics().boundingRect(QRect(0, 0, 100000, 100000), int(l->alignment()), text).size();
        // A line's height holds a pixel of air above and below the glyphs.
        return need.width() <= room.width() && need.height() <= room.height() + 2;
    }
    if (qobject_cast<const QAbstractSpinBox*>(w))
        return w->sizeHint().width() <= w->width();
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        const QSize hint = w->sizeHint();
        return hint.width() <= w->width() && w->fontMetrics().height() <= w->height() + 1;
    }
    if (const auto* b = qobject_cast<const QPushButton*>(w)) {
        const QFontMetrics fm = b->fontMetrics();
        int lines = 0;
        int widest = 0;
        for (const QString& line : plain(b->text()).split(QLatin1Char('\n'))) {
            widest = std::max(widest, fm.horizontalAdvance(line));
            ++lines;
        }
        const int iconWidth = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        return widest + iconWidth + 4 <= b->width() && lines * fm.height() <= b->height() + 1;
    }
    return true;
}

// Boxes a caption must keep off: edits, combos, lists, buttons and bordered labels.
bool isBox(const QWidget* w)
{
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->frameShape() != QFrame::NoFrame && l->frameShape() != QFrame::HLine && l->frameShape() != QFrame::VLine;
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w)
           || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractButton*>(w)
           || qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QGroupBox*>(w);
}

// Where QLineEdit draws its line: inside the frame and the text margins.
QRect editContents(const QLineEdit* e)
{
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = e->rect();
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    return e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).marginsRemoved(e->textMargins());
}

} // namespace

QString textCut(const QWidget* control)
{
    const auto* e = qobject_cast<const QLineEdit*>(control);
    const QString shown = QStringLiteral("%1 \"%2\"").arg(control->objectName(), e ? e->text() : textOf(control));
    if (e) {
        // Where QLineEdit draws its line: inside the frame and the text margins, two pixels in
        // from each side; it scrolls (hiding the first characters) once the text and the caret
        // need more.
        const QRect contents = editContents(e);
        const int room = contents.width() - 2 * 2;
        const int needed = e->fontMetrics().horizontalAdvance(e->text()) + 1;
        return needed <= room ? QString() : QStringLiteral("%1 needs %2 of %3 pixels").arg(shown).arg(needed).arg(room);
    }
    if (qobject_cast<const QLabel*>(control) || qobject_cast<const QPushButton*>(control))
        return fits(control) ? QString() : QStringLiteral("%1 cut in %2 pixels").arg(shown).arg(control->width());
    return shown + QStringLiteral(" is no label, button or line edit");
}

namespace {

// A painting surface that keeps the texts drawn on it, as drawn (an elided text with its "…").
class TextCatcher : public QPaintEngine {
public:
    QStringList texts;
    QList<QRectF> places; // where each text was drawn, its width and height, in the device's coordinates
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // Shapes are no text: a header's and a window's backgrounds and frames draw nothing here.
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        texts << item.text();
        places << m_transform.mapRect(QRectF(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent()));
    }
    Type type() const override { return QPaintEngine::User; }

private:
    QTransform m_transform;
};

class TextCatchingDevice : public QPaintDevice {
public:
    explicit TextCatchingDevice(QSize size)
        : m_size(size)
    {
    }
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }
    QList<QRectF> places() const { return m_engine.places; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSize m_size;
    mutable TextCatcher m_engine;
};

} // namespace

QString drawnItemText(const QAbstractItemView& view, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(view.viewport());
    option.widget = &view;
    option.font = view.font();
    option.fontMetrics = QFontMetrics(view.font());
    option.rect = view.visualRect(index);
    option.textElideMode = view.textElideMode();
    option.showDecorationSelected = true;
    TextCatchingDevice device(view.viewport()->size());
    {
        QPainter painter(&device);
        view.itemDelegateForIndex(index)->paint(&painter, option, index);
    }
    return device.texts().join(QString());
}

QString drawnCellText(const ui::FlexGrid& grid, int row, int col)
{
    const QTableWidget* view = grid.view();
    return drawnItemText(*view, view->model()->index(row - 1, col - 1));
}

QString headingCut(QAbstractItemView& view, QHeaderView& header, int section)
{
    if (view.model()->rowCount() > 0)
        view.scrollTo(view.model()->index(0, section));
    // The section alone, as the header paints it: the pieces of its text (a run of one script
    // each) must spell the heading and lie within the section, where nothing clips them.
    const QRect rect(header.viewport()->x() + header.sectionViewportPosition(section), header.viewport()->y(),
                     header.sectionSize(section), header.viewport()->height());
    TextCatchingDevice device(header.size());
    header.render(&device, QPoint(), QRegion(rect));
    const QString heading = view.model()->headerData(section, Qt::Horizontal).toString();
    const QString drawn = device.texts().join(QString());
    if (drawn != heading)
        return QStringLiteral("heading \"%1\" draws \"%2\"").arg(heading, drawn);
    for (int i = 0; i < device.texts().size(); ++i) {
        const QRectF at = device.places().at(i).translated(rect.topLeft());
        if (!device.texts().at(i).trimmed().isEmpty() && (at.left() < rect.left() || at.right() > rect.right() + 1))
            return QStringLiteral("heading \"%1\" runs from %2 to %3 in a section from %4 to %5")
                .arg(heading)
                .arg(at.left())
                .arg(at.right())
                .arg(rect.left())
                .arg(rect.right() + 1);
    }
    return {};
}

QString drawnTextCut(const QWidget* label, QStringList* lines)
{
    const auto* l = qobject_cast<const QLabel*>(label);
    if (!l)
        return label->objectName() + QStringLiteral(" is no label");
    TextCatchingDevice device(l->size());
    const_cast<QLabel*>(l)->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    if (lines) {
        // The pieces of one line (a run of one script each) share their top.
        lines->clear();
        double top = -1e9;
        for (int i = 0; i < device.texts().size(); ++i) {
            if (lines->isEmpty() || std::abs(device.places().at(i).top() - top) > 1)
                lines->append(QString());
            top = device.places().at(i).top();
            lines->last() += device.texts().at(i);
        }
    }
    const QString drawn = device.texts().join(QString());
    QString text = l->text();
    text.remove(QLatin1Char('\n'));
    if (drawn != text)
        return QStringLiteral("%1 draws \"%2\" for \"%3\"").arg(l->objectName(), drawn, l->text());
    const QRectF room = QRectF(l->contentsRect()).adjusted(-0.5, -0.5, 0.5, 0.5);
    const QFontMetricsF own(l->font());
    for (int i = 0; i < device.texts().size(); ++i) {
        const QRectF at = device.places().at(i);
        // A text set smaller than the label's font to fit is not read as the label shows it.
        if (at.height() < own.ascent() + own.descent() - 1)
            return QStringLiteral("%1 draws \"%2\" %3 pixels high, smaller than its font's %4")
                .arg(l->objectName(), device.texts().at(i))
                .arg(at.height())
                .arg(own.ascent() + own.descent());
        if (!room.contains(at))
            return QStringLiteral("%1 draws \"%2\" at %3,%4 %5×%6, beyond its contents %7,%8 %9×%10")
                .arg(l->objectName(), device.texts().at(i))
                .arg(at.x())
                .arg(at.y())
                .arg(at.width())
                .arg(at.height())
                .arg(room.x())
                .arg(room.y())
                .arg(room.width())
                .arg(room.height());
    }
    return {};
}

QString cellCut(const ui::FlexGrid& grid, int row, int col)
{
    const QTableWidget* view = grid.view();
    const QString text = grid.shownText(row, col);
    if (const QString drawn = drawnCellText(grid, row, col); drawn != text)
        return QStringLiteral("cell %1,%2 draws \"%3\" for \"%4\"").arg(row).arg(col).arg(drawn, text);
    // The item view keeps a focus frame's margin and a pixel clear on either side of the text.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const int room = view->columnWidth(col - 1) - 2 * margin;
    const int needed = view->fontMetrics().horizontalAdvance(text);
    if (needed <= room)
        return {};
    return QStringLiteral("cell %1,%2 \"%3\" needs %4 of %5 pixels").arg(row).arg(col).arg(text).arg(needed).arg(room);
}

QStringList cutCaptions(const QWidget* window)
{
    QStringList cut;
    for (const QWidget* w : captions(window)) {
        if (!fits(w))
            cut << QStringLiteral("%1 (%2×%3, needs %4×%5)")
                       .arg(nameOf(w))
                       .arg(w->width())
                       .arg(w->height())
                       .arg(w->sizeHint().width())
                       .arg(w->sizeHint().height());
    }
    return cut;
}

QStringList overlappingCaptions(const QWidget* window)
{
    QStringList found;
    for (const QWidget* w : captions(window)) {
        if (qobject_cast<const QPushButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w))
            continue;
        const QRect text = textRect(w);
        // A caption's whole box counts: a label laid over a box covers it with its own
        // background wherever it is drawn opaque, and reads as part of it where it is not.
        const QRect caption = qobject_cast<const QLabel*>(w) ? w->geometry() : text;
        for (const QObject* o : w->parentWidget()->children()) {
            const auto* other = qobject_cast<const QWidget*>(o);
            if (!other || other == w || !shown(other, window) || !isBox(other))
                continue;
            const QRect box = other->geometry();
            // A panel the caption stands on, drawn behind it, is no neighbour.
            if (box.contains(w->geometry()))
                continue;
            // Edges rounded each on its own to the screen's pixels may share one column.
            const QRect shared = box.intersected(caption);
            if (shared.width() > 1 && shared.height() > 1)
                found << nameOf(w) + QStringLiteral(" over ") + nameOf(other);
        }
        if (const auto* group = qobject_cast<const QGroupBox*>(w->parentWidget()); group && !group->title().isEmpty()) {
            const QFontMetrics fm(group->font());
            const QRect title(0, 0, fm.horizontalAdvance(plain(group->title())) + fm.height(), fm.height());
            if (text.intersects(title))
                found << nameOf(w) + QStringLiteral(" over the title of ") + group->title();
        }
    }
    return found;
}

namespace {

// A text a clerk reads figure by figure: digits, perhaps with Latin letters (a code) and the
// signs of numbers, dates and times, perhaps a unit after it; a date with its time.
bool isFigure(const QString& text)
{
    static const QRegularExpression figure(QStringLiteral("^[￥¥]?[0-9A-Za-z.,:%()#_+-]*[0-9][0-9A-Za-z.,:%()#_+-]*\\S{0,2}$"));
    static const QRegularExpression dateTime(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2} \\d{1,2}:\\d{2}(:\\d{2})?$"));
    const QString t = text.trimmed();
    return t.size() <= 40 && (figure.match(t).hasMatch() || dateTime.match(t).hasMatch());
}

} // namespace

QStringList cutFigures(const QWidget* window)
{
    QStringList found;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!shown(w, window))
            continue;
        QString text;
        QString why;
        if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
            if (!e->hasFrame() || e->echoMode() != QLineEdit::Normal)
                continue;
            text = e->text();
            // What the clerk typed scrolls in its box; only where it stands is checked.
            if (isFigure(text) && !e->isModified())
                why = textCut(e);
        } else if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w)) {
            const auto* inner = s->findChild<QLineEdit*>();
            text = s->text();
            if (inner && isFigure(text))
                why = textCut(inner);
        } else if (const auto* l = qobject_cast<const QLabel*>(w)) {
            if (!isBox(l) || l->wordWrap())
                continue;
            text = l->text();
            if (isFigure(text))
                why = drawnTextCut(l);
        } else {
            continue;
        }
        if (!isFigure(text))
            continue;
        if (!why.isEmpty())
            found << why;
        // Nor may it lie over a box beside it (a panel behind it is no neighbour).
        for (const QObject* o : w->parentWidget()->children()) {
            const auto* other = qobject_cast<const QWidget*>(o);
            if (!other || other == w || !shown(other, window) || !isBox(other) || other->geometry().contains(w->geometry()))
                continue;
            const QRect shared = other->geometry().intersected(w->geometry());
            if (shared.width() > 1 && shared.height() > 1)
                found << QStringLiteral("%1 \"%2\" over %3").arg(w->objectName(), text, nameOf(other));
        }
    }
    return found;
}

QString startHidden(const QLineEdit* edit)
{
    // Where the edit draws its text: a text scrolled to its end starts left of the contents.
    TextCatchingDevice device(edit->size());
    const_cast<QLineEdit*>(edit)->render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
    const QRect contents = editContents(edit);
    if (device.texts().isEmpty())
        return edit->text().isEmpty() ? QString() : QStringLiteral("%1 draws nothing of \"%2\"").arg(edit->objectName(), edit->text());
    const QRectF first = device.places().first();
    if (first.left() < contents.left() - 0.5)
        return QStringLiteral("%1 draws \"%2\" from x %3, left of its contents at %4: its start is out of sight")
            .arg(edit->objectName(), edit->text())
            .arg(first.left())
            .arg(contents.left());
    return {};
}

QStringList misfits(QWidget* window, const QString& name)
{
    QStringList found;
    const QScreen* screen = window->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    window->grab().save(shotPath(QStringLiteral("%1-%2x%3.png").arg(name).arg(area.width()).arg(area.height())));
    if (window->isWindow() && !area.isEmpty() && !area.contains(window->frameGeometry()))
        found << QStringLiteral("window at %1,%2 %3×%4 outside %5×%6")
                     .arg(window->frameGeometry().x())
                     .arg(window->frameGeometry().y())
                     .arg(window->frameGeometry().width())
                     .arg(window->frameGeometry().height())
                     .arg(area.width())
                     .arg(area.height());
    for (const QString& c : cutCaptions(window))
        found << QStringLiteral("cut: ") + c;
    found << overlappingCaptions(window);
    for (const QString& c : cutFigures(window))
        found << QStringLiteral("figure: ") + c;
    return found;
}

} // namespace qz::test
