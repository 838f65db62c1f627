/*
 * Answers boxes without a person. Steps are queued in order by answer, answerInput and
 * acceptDefault; answerWithoutPerson hands a box to the current script, whose take uses up one
 * step per box. With no script, the non-blocking switch gives the default; with that off too, the
 * caller is left to show a real dialog, which guardUnattended can close after a time limit. The
 * switch and the limit are shared by the whole process.
 */
#include "platform/ui/messageboxscript.h"

#include <QDebug>
#include <QDialog>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>

namespace qz::ui {

namespace {

bool g_nonBlocking = false;
int g_unattendedLimit = 30000;

void answerDefault(ShownBox& box)
{
    box.answer = box.defaultAnswer;
    box.answerText = box.kind == ShownBox::Input ? box.defaultText : QString();
}

QString describe(const ShownBox& box)
{
    return box.title + QLatin1String(" | ") + box.text;
}

} // namespace

MessageBoxScript::MessageBoxScript() = default;

MessageBoxScript::~MessageBoxScript()
{
    if (!m_queue.isEmpty())
        qWarning("MessageBoxScript: %d scripted answer(s) never used", int(m_queue.size()));
}

MessageBoxScript& MessageBoxScript::answer(Answer button)
{
    m_queue.append({Step::Press, button, QString()});
    return *this;
}

MessageBoxScript& MessageBoxScript::answerInput(const QString& text)
{
    m_queue.append({Step::Type, Answer::Ok, text});
    return *this;
}

MessageBoxScript& MessageBoxScript::acceptDefault()
{
    m_queue.append({Step::Default, Answer::Ok, QString()});
    return *this;
}

void MessageBoxScript::setNonBlocking(bool on)
{
    g_nonBlocking = on;
}

bool MessageBoxScript::isNonBlocking()
{
    return g_nonBlocking;
}

void MessageBoxScript::setUnattendedLimit(int milliseconds)
{
    // A negative value becomes zero, which guardUnattended reads as no limit.
    g_unattendedLimit = std::max(0, milliseconds);
}

int MessageBoxScript::unattendedLimit()
{
    return g_unattendedLimit;
}

void MessageBoxScript::guardUnattended(QDialog& dialog, const QString& what, const std::function<void()>& close)
{
    const QString platform = QGuiApplication::platformName();
    // Only Qt's screenless platforms get the timer; elsewhere a box waits for its person however
    // long it takes.
    if (g_unattendedLimit <= 0 || (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal")))
        return;
    // The dialog is the timer's context: if it is destroyed first the callback is dropped, so the
    // captured reference is not used after the dialog's end.
    QTimer::singleShot(g_unattendedLimit, &dialog, [&dialog, what, close] {
        if (!dialog.isVisible())
            return;
        qWarning().noquote() << "box nobody answered, closed after" << g_unattendedLimit << "ms:" << what;
        close();
    });
}

bool MessageBoxScript::answerWithoutPerson(ShownBox& box)
{
    // A script outranks the non-blocking switch and answers the box even when its queue is empty.
    if (MessageBoxScript* script = current()) {
        script->take(box);
        return true;
    }
    if (g_nonBlocking) {
        answerDefault(box);
        box.scripted = false;
        qWarning().noquote() << "unscripted box answered with its default:" << describe(box);
        return true;
    }
    return false;
}

void MessageBoxScript::take(ShownBox& box)
{
    QString why;
    if (m_queue.isEmpty()) {
        why = QStringLiteral("no scripted answer");
    } else {
        // Taken before it is checked: a step that does not fit is used up too, and the next box
        // gets the next step.
        const Step step = m_queue.takeFirst();
        switch (step.kind) {
        case Step::Default:
            answerDefault(box);
            break;
        case Step::Press:
            if (box.kind == ShownBox::Message && MsgBoxButtons(box.buttons).contains(step.button)) {
                box.answer = step.button;
            } else if (box.kind == ShownBox::Input && step.button == Answer::Ok) {
                box.answer = Answer::Ok;
                box.answerText = box.defaultText;
            } else if (box.kind == ShownBox::Input && step.button == Answer::Cancel) {
                box.answer = Answer::Cancel;
            } else {
                why = QStringLiteral("the box has no button %1").arg(AnswerText(step.button));
            }
            break;
        case Step::Type:
            if (box.kind == ShownBox::Input) {
                box.answer = Answer::Ok;
                box.answerText = step.text;
            } else {
                why = QStringLiteral("text \"%1\" scripted for a message box").arg(step.text);
            }
            break;
        }
    }
    // A missing or unfit step still leaves the box answered, with its default, and the reason is
    // kept in m_unexpected.
    box.scripted = why.isEmpty();
    if (!box.scripted) {
        answerDefault(box);
        m_unexpected.append(describe(box) + QLatin1String(": ") + why);
    }
    // Recorded last, so the entry holds the final answer and the scripted flag.
    m_shown.append(box);
}

} // namespace qz::ui
