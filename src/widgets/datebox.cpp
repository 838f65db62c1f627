#include "widgets/datebox.h"

#include "alerts/cMsg.h"
#include "platform/runtime/dates.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>

namespace qz::widgets {

// Watches the program while the box is typed in, ahead of every other filter (installed on the
// application each time the typing starts, and the filter installed last runs first): the
// program-wide access keys, the till keys, the picker's and the document's own filters act on
// a key at once and must find the typed date already read, or not act at all.
class DateBox::Gate : public QObject {
public:
    explicit Gate(DateBox* box)
        : QObject(box)
        , m_box(box)
    {
    }

    bool watching = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            // Keys go to the widget with the focus, which is the box while it is typed in.
            return watched == m_box && m_box->gateKey(static_cast<QKeyEvent*>(event));
        case QEvent::KeyRelease:
            // Taken where it first arrives (the window): the menu bar acts on it there.
            return m_box->holdAltRelease(static_cast<QKeyEvent*>(event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            // Taken where the window system hands the click to a window: before the widget
            // under it takes the focus (which would end the typing and let the click act).
            if (auto* window = qobject_cast<QWindow*>(watched))
                return m_box->gateClick(widgetAt(window, static_cast<QMouseEvent*>(event)), event);
            // A click sent to a widget directly has given the focus before anyone sees it.
            return watched->isWidgetType() && m_box->gateWidgetClick(event);
        default:
            return false;
        }
    }

private:
    static QWidget* widgetAt(QWindow* window, const QMouseEvent* event)
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window) {
                QWidget* child = top->childAt(event->position().toPoint());
                return child ? child : top;
            }
        return nullptr;
    }

    DateBox* m_box;
};

DateBox::DateBox(const QString& displayFormat, QWidget* parent, Reading reading)
    : QDateEdit(parent)
    , m_gate(new Gate(this))
    , m_reading(reading)
{
    setDisplayFormat(displayFormat);
}

std::optional<QDate> DateBox::readTyped() const
{
    const QString text = lineEdit()->text();
    std::optional<QDate> read;
    if (!displayFormat().contains(QLatin1Char('d')))
        read = rt::ParseMonthText(text);
    else
        read = m_reading == Reading::Day ? rt::ParseDayText(text) : rt::ParseExpiryText(text);
    if (!read || *read < minimumDate() || *read > maximumDate())
        return std::nullopt;
    return read;
}

void DateBox::watchProgram(bool on)
{
    if (on) {
        // Again each time: the filter installed last runs first.
        qApp->removeEventFilter(m_gate);
        qApp->installEventFilter(m_gate);
    } else if (m_gate->watching) {
        qApp->removeEventFilter(m_gate);
    }
    m_gate->watching = on;
}

void DateBox::startTyping(bool fresh)
{
    m_typing = true;
    watchProgram(true);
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
    settle();
}

void DateBox::settle()
{
    if (!m_typing && !m_heldKey && !m_heldPress && !m_takeBackPress && !m_heldAltRelease)
        watchProgram(false);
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

namespace {

bool modifierOnly(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta
           || key == Qt::Key_AltGr;
}

} // namespace

bool DateBox::holdAltRelease(QKeyEvent* event)
{
    if (!m_heldAltRelease || (event->key() != Qt::Key_Alt && event->key() != Qt::Key_Meta) || event->isAutoRepeat())
        return false;
    m_heldAltRelease = false;
    settle();
    return true;
}

bool DateBox::gateKey(QKeyEvent* event)
{
    const int key = event->key();
    if (m_heldAltRelease && event->type() == QEvent::KeyPress && !modifierOnly(key)
        && !(event->modifiers() & (Qt::AltModifier | Qt::MetaModifier))) {
        m_heldAltRelease = false; // Alt was let go where the box did not see it
        settle();
    }
    if (m_takeBackPress && event->type() == QEvent::KeyPress) {
        m_takeBackPress = false; // the click never came
        settle();
    }
    if (m_heldKey && event->type() == QEvent::KeyPress && !modifierOnly(key)) {
        // The key press of a shortcut held at its check is held with it: program-wide filters
        // act on the press alone (an access key clicks its button there).
        const bool same = event->keyCombination() == *m_heldKey;
        m_heldKey.reset();
        settle();
        if (same)
            return true;
    }
    if (!m_typing || modifierOnly(key))
        return false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (event->type() == QEvent::ShortcutOverride)
            return false;
        if (commitTyping())
            return false; // on to whoever acts on the key, with the date read
        // The clerk types it again: the box keeps the focus with what it holds selected.
        selectAll();
        return true;
    default:
        break;
    }
    // A shortcut of the program (Alt+O for 确定, Ctrl+P, F4) acts on what the box holds: the
    // typing ends first, and a text that cannot be read keeps it from acting on the date held
    // before. The text box's own keys (Ctrl+V, Ctrl+A, Ctrl+Z …) stay the typing's.
    const bool commandKey = (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
                            || (key >= Qt::Key_F1 && key <= Qt::Key_F35);
    if (!commandKey)
        return false;
    QKeyEvent check(QEvent::ShortcutOverride, key, event->modifiers(), event->text());
    check.ignore();
    static_cast<QObject*>(lineEdit())->event(&check);
    if (check.isAccepted())
        return false;
    // The Alt press before the letter armed the menu bar's keyboard walk, and its release would
    // open it, as the letter it would have seen first is used up here: that release is held
    // too. Held from before the text is named, as the alert lets the keys already typed through
    // (the release among them), and ahead of the menu bar's own watch, which Alt's press began.
    if ((event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) && !readTyped()) {
        m_heldAltRelease = true;
        watchProgram(true);
    }
    if (commitTyping())
        return false;
    selectAll();
    if (event->type() == QEvent::ShortcutOverride) {
        m_heldKey = event->keyCombination();
        watchProgram(true);
        event->accept();
    }
    return true;
}

bool DateBox::gateClick(QWidget* target, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        return holdRelease();
    if (!m_typing)
        return false;
    // In the box (its text, its arrows, its calendar) the typing goes on.
    for (QWidget* w = target; w; w = w->parentWidget())
        if (w == this)
            return false;
    if (commitTyping())
        return false;
    selectAll();
    m_heldPress = true;
    watchProgram(true);
    return true;
}

bool DateBox::holdRelease()
{
    if (!m_heldPress)
        return false;
    m_heldPress = false;
    settle();
    return true;
}

bool DateBox::gateWidgetClick(QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease)
        return holdRelease();
    if (!m_takeBackPress)
        return false;
    // The press whose focus ended a typing that could not be read: held, and the box takes the
    // focus back for the text to be typed again.
    m_takeBackPress = false;
    m_heldPress = true;
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return true;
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
    if (m_typing)
        endTyping();
    QDateEdit::focusInEvent(event);
}

void DateBox::focusOutEvent(QFocusEvent* event)
{
    // A popup (the calendar, the text's menu) leaves the typing as it is.
    if (event->reason() != Qt::PopupFocusReason && !commitTyping() && event->reason() == Qt::MouseFocusReason) {
        // A click gave the focus away before it reached anything: it is held on arrival.
        m_takeBackPress = true;
        watchProgram(true);
    }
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
