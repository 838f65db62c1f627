#include "widgets/datebox.h"

#include "alerts/cMsg.h"
#include "platform/runtime/dates.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace qz::widgets {

// Watches the box ahead of every other filter on it (it is installed again at each focus-in,
// and the last filter installed runs first): the picker's and the document's own filters act
// on Enter at once, and must find the typed date already read.
class DateBox::Gate : public QObject {
public:
    explicit Gate(DateBox* box)
        : QObject(box)
        , m_box(box)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_box && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride))
            return m_box->gateKey(static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    DateBox* m_box;
};

DateBox::DateBox(const QString& displayFormat, QWidget* parent)
    : QDateEdit(parent)
    , m_gate(new Gate(this))
{
    setDisplayFormat(displayFormat);
    installEventFilter(m_gate);
}

std::optional<QDate> DateBox::readTyped() const
{
    const QString text = lineEdit()->text();
    const std::optional<QDate> read = displayFormat().contains(QLatin1Char('d')) ? rt::ParseExpiryText(text)
                                                                                 : rt::ParseMonthText(text);
    if (!read || *read < minimumDate() || *read > maximumDate())
        return std::nullopt;
    return read;
}

void DateBox::startTyping(bool fresh)
{
    m_typing = true;
    // The box's own reading of its text (section by section, on every change and caret move)
    // stays out of the typed text until the typing ends.
    lineEdit()->blockSignals(true);
    if (fresh)
        lineEdit()->clear();
    m_typed = lineEdit()->text();
    m_before = date();
}

void DateBox::endTyping()
{
    m_typing = false;
    lineEdit()->blockSignals(false);
}

bool DateBox::commitTyping()
{
    if (!m_typing)
        return true;
    const QString typed = lineEdit()->text();
    const std::optional<QDate> read = readTyped();
    endTyping();
    // Setting the date writes it in the box's own format, also when the date stays the same.
    setDate(read ? *read : m_before);
    if (read)
        return true;
    const QString example = QDate(2027, 9, 30).toString(displayFormat());
    alerts::DisplayAlert(window(), QStringLiteral("“%1”不是日期，请按%2的样式填写。").arg(typed.trimmed(), example), 3000,
                         alerts::AlertSoundWarning);
    return false;
}

bool DateBox::gateKey(QKeyEvent* event)
{
    if (!m_typing)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // A shortcut (Alt+O for 确定) acts on what the box holds: the typing ends first, and
        // a text that cannot be read keeps the shortcut from acting on the date held before.
        if (!(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)))
            return false;
        if (commitTyping())
            return false;
        event->accept();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (commitTyping())
            return false; // on to whoever acts on the key, with the date read
        // The clerk types it again: the box keeps the focus with what it holds selected.
        selectAll();
        return true;
    default:
        return false;
    }
}

void DateBox::editTyped(QKeyEvent* event)
{
    // Straight to the text box, as a text box edits: the section rules of the date box (and
    // the passing on of a key the text box leaves) stay out of it.
    static_cast<QObject*>(lineEdit())->event(event);
    m_typed = lineEdit()->text();
    // The date is held at once (a window may read it before the typing ends), and so is the
    // one from before while the text reads as none; the text stays as typed, caret and all.
    const QDate held = readTyped().value_or(m_before);
    if (held == date())
        return;
    const int cursor = lineEdit()->cursorPosition();
    setDate(held);
    lineEdit()->setText(m_typed);
    lineEdit()->setCursorPosition(cursor);
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
    // A date put in from elsewhere while the caret stayed here ends what was typed before.
    if (m_typing && lineEdit()->text() != m_typed)
        endTyping();
    const QString text = event->text();
    const bool typed = !text.isEmpty() && text.at(0).isPrint()
                       && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const int key = event->key();
    if (!m_typing) {
        if (typed)
            startTyping(true);
        else if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
            startTyping(false);
        else {
            QDateEdit::keyPressEvent(event);
            return;
        }
    }
    switch (key) {
    case Qt::Key_Escape:
        // The typed text goes; the date held before shows again.
        endTyping();
        setDate(m_before);
        QDateEdit::keyPressEvent(event);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        QDateEdit::keyPressEvent(event); // stepBy ends the typing first
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Only here when no filter saw it (the gate ends the typing on Enter).
        if (commitTyping())
            QDateEdit::keyPressEvent(event);
        return;
    default:
        editTyped(event);
        event->accept();
        return;
    }
}

void DateBox::focusInEvent(QFocusEvent* event)
{
    removeEventFilter(m_gate);
    installEventFilter(m_gate);
    if (m_typing)
        endTyping();
    QDateEdit::focusInEvent(event);
}

void DateBox::focusOutEvent(QFocusEvent* event)
{
    // A popup (the calendar, the text's menu) leaves the typing as it is.
    if (event->reason() != Qt::PopupFocusReason)
        commitTyping();
    QDateEdit::focusOutEvent(event);
}

bool DateBox::focusNextPrevChild(bool next)
{
    // Tab leaves the box, as from any other box; the sections are reached with the arrows.
    return QWidget::focusNextPrevChild(next);
}

void DateBox::stepBy(int steps)
{
    if (!commitTyping())
        return;
    QDateEdit::stepBy(steps);
}

QValidator::State DateBox::validate(QString& input, int& pos) const
{
    // A text being typed is the clerk's until it is read: nothing of it is refused on the way.
    if (m_typing)
        return QValidator::Intermediate;
    return QDateEdit::validate(input, pos);
}

void DateBox::fixup(QString& input) const
{
    if (!m_typing)
        QDateEdit::fixup(input);
}

} // namespace qz::widgets
