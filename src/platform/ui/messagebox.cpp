/*
 * Puts a question to a person in a modal Qt box and turns what they did into an answer or a text.
 * MsgBox and InputBox work alike: each first describes the box as a ShownBox and offers it to
 * MessageBoxScript, and builds a Qt dialog only when that declines to answer. The dialog is armed
 * with guardUnattended before exec, so a timer can end it. MsgBoxButtons and MsgBoxDefault decode
 * the style for the scripted and the shown message box alike.
 */
#include "platform/ui/messagebox.h"

#include "platform/ui/boxowner.h"
#include "platform/ui/lengthcap.h"
#include "platform/ui/messageboxscript.h"

#include <QApplication>
#include <QHash>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace qz::ui {

namespace {

QString shownTitle(const QString& title)
{
    return title.isEmpty() ? QGuiApplication::applicationDisplayName() : title;
}

// Texts built for the old platform break lines with CR LF or a bare CR.
QString plainLines(QString text)
{
    // The pairs go first: replacing bare CRs first would turn each CR LF into two line breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

QMessageBox::StandardButton standardButton(Answer answer)
{
    switch (answer) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Retry: return QMessageBox::Retry;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon messageIcon(MsgBoxStyle style)
{
    switch (style & IconMask) {
    case Critical: return QMessageBox::Critical;
    case Question: return QMessageBox::Question;
    case Exclamation: return QMessageBox::Warning;
    case Information: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

QList<Answer> MsgBoxButtons(MsgBoxStyle style)
{
    // Only the low three bits count: 52 & 7 is 4, so Yes and No. Codes 2, 6 and 7 have no case
    // here and fall to OK alone.
    switch (style & ButtonsMask) {
    case OkCancel: return {Answer::Ok, Answer::Cancel};
    case YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    case YesNo: return {Answer::Yes, Answer::No};
    case RetryCancel: return {Answer::Retry, Answer::Cancel};
    default: return {Answer::Ok};
    }
}

Answer MsgBoxDefault(MsgBoxStyle style)
{
    const QList<Answer> buttons = MsgBoxButtons(style);
    // DefaultButton2 is 256, and 256 >> 8 is index 1: with YesNo that is No. An index past the
    // list, such as 2 (DefaultButton3) on a two-button box, takes the first button.
    const int index = (style & DefaultButtonMask) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.first();
}

QString AnswerText(Answer answer)
{
    switch (answer) {
    case Answer::Ok: return QStringLiteral("确定");
    case Answer::Cancel: return QStringLiteral("取消");
    case Answer::Retry: return QStringLiteral("重试(&R)");
    case Answer::Yes: return QStringLiteral("是(&Y)");
    case Answer::No: return QStringLiteral("否(&N)");
    }
    return QString();
}

Answer MsgBox(const QString& text, MsgBoxStyle style, const QString& title, QWidget* parent)
{
    const QList<Answer> buttons = MsgBoxButtons(style);
    ShownBox box;
    box.kind = ShownBox::Message;
    box.title = shownTitle(title);
    box.text = text;
    box.buttons = MsgBoxStyle(style & ButtonsMask);
    if (buttons.size() == 1)
        box.buttons = OkOnly; // an unknown code shows OK alone, and is recorded as such
    box.icon = MsgBoxStyle(style & IconMask);
    box.defaultAnswer = MsgBoxDefault(style);
    // Asked before the dialog is built, so a box answered here never creates one.
    if (MessageBoxScript::answerWithoutPerson(box))
        return box.answer;

    QMessageBox dialog(BoxOwner(parent));
    KeepButtonsClearOnShow(&dialog);
    dialog.setWindowTitle(box.title);
    dialog.setTextFormat(Qt::PlainText);
    dialog.setText(plainLines(text));
    dialog.setIcon(messageIcon(style));
    // Ties each button object to its Answer, so the click can be read back without going through
    // Qt's own button codes.
    QHash<QAbstractButton*, Answer> answers;
    for (const Answer answer : buttons) {
        QPushButton* button = dialog.addButton(standardButton(answer));
        button->setText(AnswerText(answer));
        answers.insert(button, answer);
        if (answer == box.defaultAnswer)
            dialog.setDefaultButton(button);
    }
    // Clicking the default button, rather than just closing, leaves it as the clicked button, so a
    // timed-out box returns box.defaultAnswer by the same lookup as a person's click.
    MessageBoxScript::guardUnattended(dialog, box.title + QLatin1String(" | ") + text,
                                      [&dialog] {
        if (QPushButton* button = dialog.defaultButton())
            button->click();
        else
            dialog.close();
    });
    dialog.exec();
    // Esc and the close box press Cancel where there is one (or the only button); Qt takes
    // No for a Yes/No box, the safe answer to the questions the program asks.
    if (QAbstractButton* clicked = dialog.clickedButton(); answers.contains(clicked))
        return answers.value(clicked);
    // Comes here when no added button was recorded as clicked: Cancel if the box has it, otherwise
    // the default answer.
    return buttons.contains(Answer::Cancel) ? Answer::Cancel : box.defaultAnswer;
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText,
                 QWidget* parent, int maxLength)
{
    ShownBox box;
    box.kind = ShownBox::Input;
    box.title = shownTitle(title);
    box.text = prompt;
    box.buttons = OkCancel;
    box.defaultAnswer = Answer::Ok;
    box.defaultText = defaultText;
    if (MessageBoxScript::answerWithoutPerson(box))
        return maxLength > 0 ? box.answerText.left(maxLength) : box.answerText; // what the box would have taken

    QInputDialog dialog(BoxOwner(parent));
    KeepButtonsClearOnShow(&dialog);
    dialog.setWindowTitle(box.title);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setLabelText(plainLines(prompt));
    // Keeps markup characters in a prompt literal, as in MsgBox; a label left to guess could
    // render them as rich text.
    if (auto* label = dialog.findChild<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    dialog.setTextValue(defaultText);
    if (auto* edit = dialog.findChild<QLineEdit*>(); edit && maxLength > 0) {
        // Built once from the original prompt, so repeated cuts set the same label and the note
        // does not pile up.
        const QString told = plainLines(prompt) + QStringLiteral("\n（最多%1个字符，多出的字符没有输入）").arg(maxLength);
        CapLength(edit, maxLength, [&dialog, told] { dialog.setLabelText(told); });
    }
    dialog.setOkButtonText(AnswerText(Answer::Ok));
    dialog.setCancelButtonText(AnswerText(Answer::Cancel));
    MessageBoxScript::guardUnattended(dialog, box.title + QLatin1String(" | ") + prompt, [&dialog] { dialog.accept(); });
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // The box itself: the dialog's own copy of its text can lag behind a cut made while typing.
    if (auto* edit = dialog.findChild<QLineEdit*>())
        return edit->text();
    return dialog.textValue();
}

} // namespace qz::ui
