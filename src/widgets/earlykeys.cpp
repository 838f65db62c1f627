#include "widgets/earlykeys.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>

namespace qz::widgets {

namespace {

const char* const PassingProperty = "qzPassingEarlyKeys";

// The window system hands the keys to the window that still has the keyboard, and the modal
// dialog blocks that window: the keys never reach any widget. Only the program's shortcuts see
// them, so the dialog owns program-wide shortcuts for these keys until it has the keyboard.
class EarlyKeys : public QObject {
public:
    explicit EarlyKeys(QDialog* dialog)
        : QObject(dialog)
        , m_dialog(dialog)
    {
        struct Key {
            int code;
            const char* text;
        };
        static const Key keys[] = {
            {Qt::Key_0, "0"}, {Qt::Key_1, "1"}, {Qt::Key_2, "2"}, {Qt::Key_3, "3"}, {Qt::Key_4, "4"},
            {Qt::Key_5, "5"}, {Qt::Key_6, "6"}, {Qt::Key_7, "7"}, {Qt::Key_8, "8"}, {Qt::Key_9, "9"},
            {Qt::Key_Period, "."}, {Qt::Key_Minus, "-"}, {Qt::Key_Backspace, "\b"}, {Qt::Key_Delete, ""},
            {Qt::Key_Return, "\r"}, {Qt::Key_Enter, "\r"}, {Qt::Key_Escape, "\x1b"}, {Qt::Key_Up, ""},
            {Qt::Key_Down, ""}, {Qt::Key_Home, ""}, {Qt::Key_End, ""},
        };
        for (const Key& k : keys) {
            auto* shortcut = new QShortcut(QKeySequence(k.code), dialog);
            shortcut->setContext(Qt::ApplicationShortcut);
            shortcut->setAutoRepeat(true);
            const int code = k.code;
            const QString text = QString::fromLatin1(k.text);
            connect(shortcut, &QShortcut::activated, this, [this, code, text] { pass(code, text); });
            m_shortcuts.append(shortcut);
        }
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && (event->type() == QEvent::WindowActivate || event->type() == QEvent::Hide))
            finish();
        return false;
    }

private:
    void pass(int code, const QString& text)
    {
        if (m_dialog->isActiveWindow()) {
            finish(); // the keys reach the dialog on their own now
            return;
        }
        QWidget* target = m_dialog->focusWidget();
        if (!target) {
            // The focus the dialog's activation would give: the first box of its tab chain.
            for (QWidget* w = m_dialog->nextInFocusChain(); w && w != m_dialog; w = w->nextInFocusChain())
                if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(m_dialog)) {
                    target = w;
                    break;
                }
            if (!target)
                target = m_dialog;
            target->setFocus();
        }
        // A key sent to a widget is offered to the shortcuts first: these must not take it again.
        for (QShortcut* s : std::as_const(m_shortcuts))
            s->setEnabled(false);
        QPointer<EarlyKeys> self(this);
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QCoreApplication::sendEvent(target, &press);
        if (!self)
            return;
        for (QShortcut* s : std::as_const(m_shortcuts))
            s->setEnabled(true);
    }

    void finish()
    {
        qDeleteAll(m_shortcuts);
        m_shortcuts.clear();
        m_dialog->removeEventFilter(this);
        m_dialog->setProperty(PassingProperty, false);
        deleteLater();
    }

    QDialog* m_dialog;
    QList<QShortcut*> m_shortcuts;
};

} // namespace

void PassKeysUntilActive(QDialog* dialog)
{
    if (!dialog || dialog->isActiveWindow() || dialog->property(PassingProperty).toBool())
        return;
    dialog->setProperty(PassingProperty, true);
    new EarlyKeys(dialog);
}

} // namespace qz::widgets
