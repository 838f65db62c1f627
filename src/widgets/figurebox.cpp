#include "widgets/figurebox.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>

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

// Follows a box's text, font and style with its minimum width.
class FigureWidthKeeper : public QObject {
public:
    explicit FigureWidthKeeper(QWidget* box)
        : QObject(box)
        , m_box(box)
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
        const int width = FigureWidth(m_box, shownText(m_box));
        if (m_box->minimumWidth() != width)
            m_box->setMinimumWidth(width);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_box && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange))
            refresh();
        return false;
    }

private:
    QWidget* m_box;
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
    new FigureWidthKeeper(box);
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
}

} // namespace qz::widgets
