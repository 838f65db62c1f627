// Modal message and input boxes with the classic calling convention: one style value that
// combines the buttons, the icon and the default button, and an answer naming the button
// pressed. Every question the program asks a person goes through MsgBox or InputBox, so a
// test can answer them from a MessageBoxScript instead of a person.
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace qz::ui {

// Buttons, icon and default button, combined with |. The values are the classic ones, so a
// style given as a number (52 = YesNo | Exclamation) means the same here.
enum MsgBoxStyle : int {
    OkOnly = 0,
    OkCancel = 1,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    ButtonsMask = 0x7,

    NoIcon = 0,
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
    IconMask = 0x70,

    DefaultButton1 = 0,
    DefaultButton2 = 256,
    DefaultButton3 = 512,
    DefaultButtonMask = 0x300,
};

constexpr MsgBoxStyle operator|(MsgBoxStyle a, MsgBoxStyle b)
{
    return MsgBoxStyle(int(a) | int(b));
}

// Which button closed the box; the classic numbers.
enum class Answer : int {
    Ok = 1,
    Cancel = 2,
    Retry = 4,
    Yes = 6,
    No = 7,
};

// Shows the text with the buttons, icon and default button of style and waits for the
// answer. An empty title shows the application's display name. The text is plain text;
// "\r\n" and a lone "\r" break lines as "\n" does. With no parent the box belongs to the
// active window, never to a toast (BoxOwner).
Answer MsgBox(const QString& text, MsgBoxStyle style = OkOnly, const QString& title = QString(),
              QWidget* parent = nullptr);

// Asks for one line of text, proposing defaultText. OK returns the text as typed (possibly
// empty); Cancel or closing the box returns an empty text. maxLength (0: none) is the most
// characters the box takes, as for a value its column holds.
QString InputBox(const QString& prompt, const QString& title = QString(),
                 const QString& defaultText = QString(), QWidget* parent = nullptr, int maxLength = 0);

// The buttons of a style, in the order shown, and the one a bare Enter presses.
// Unknown button codes show OK alone; a default beyond the last button is the first.
QList<Answer> MsgBoxButtons(MsgBoxStyle style);
Answer MsgBoxDefault(MsgBoxStyle style);

// The label a person sees on a button.
QString AnswerText(Answer answer);

} // namespace qz::ui
