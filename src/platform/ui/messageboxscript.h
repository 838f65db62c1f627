// Answers message and input boxes from a test instead of a person, and records every box
// shown. Create one on the stack before the code that asks; while it lives no box waits for
// anyone. Answers are used in order; a box that finds none (or one that does not fit it) is
// answered with its default button and listed by unexpected().
#pragma once

#include "platform/ui/messagebox.h"
#include "platform/ui/scriptstack.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;

namespace qz::ui {

// One box as it appeared, and how it was answered.
struct ShownBox {
    enum Kind { Message, Input };
    Kind kind = Message;
    QString title;                // as shown: an empty title is already the application's name
    QString text;                 // the message, or the input box's prompt
    MsgBoxStyle buttons = OkOnly; // an input box has OkCancel
    MsgBoxStyle icon = NoIcon;
    Answer defaultAnswer = Answer::Ok;
    QString defaultText;          // input box: the proposed text
    Answer answer = Answer::Ok;   // the button that closed the box
    QString answerText;           // input box: what InputBox returned
    bool scripted = false;        // false: answered with the default because the script had no fitting answer
};

class MessageBoxScript : public ScriptStack<MessageBoxScript>
{
public:
    MessageBoxScript();
    ~MessageBoxScript();

    // The next box: a message box presses this button (it must be one of the box's buttons);
    // an input box takes Ok (keeps the proposed text) or Cancel (returns "").
    MessageBoxScript& answer(Answer button);
    // The next box is an input box: type this text and press OK.
    MessageBoxScript& answerInput(const QString& text);
    // The next box, of either kind, is answered as a bare Enter would: its default button,
    // the proposed text.
    MessageBoxScript& acceptDefault();

    const QList<ShownBox>& shown() const { return m_shown; }
    // One line per box that the script did not answer as planned ("title | text: why").
    QStringList unexpected() const { return m_unexpected; }
    // Answers queued but not used yet.
    int pending() const { return int(m_queue.size()); }

    // Without any script alive, let every box answer its default at once instead of waiting
    // (with a warning on the log). For test programs that show boxes they do not script.
    static void setNonBlocking(bool on);
    static bool isNonBlocking();

    // Called by MsgBox and InputBox with the box filled in up to its default; fills in the
    // answer and returns true when no person is to be asked.
    static bool answerWithoutPerson(ShownBox& box);

    // Where nothing is shown to anyone (the offscreen and minimal platforms of the tests), a
    // real box or file dialog that no test drives is closed after this many milliseconds,
    // with a warning: a message box by its default button, an input box by OK with the
    // proposed text, a file dialog by Cancel. A test that forgot its script then fails
    // instead of holding the whole run. 0: never.
    static void setUnattendedLimit(int milliseconds);
    static int unattendedLimit();

    // Called by the box functions just before a real dialog runs: arms that limit on it.
    // close() must end the dialog's event loop.
    static void guardUnattended(QDialog& dialog, const QString& what, const std::function<void()>& close);

private:
    struct Step {
        enum Kind { Press, Type, Default };
        Kind kind;
        Answer button;
        QString text;
    };

    void take(ShownBox& box);

    QList<Step> m_queue;
    QList<ShownBox> m_shown;
    QStringList m_unexpected;
};

} // namespace qz::ui
