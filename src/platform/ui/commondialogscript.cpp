/*
 * Settles a file dialog without a person by handing it to the current script, by cancelling it in
 * non-blocking mode, or by returning false so that the caller asks. A script uses its queued steps
 * first in, first out, and keeps a record of each dialog it settles.
 */
#include "platform/ui/commondialogscript.h"

#include <QDebug>

namespace qz::ui {

namespace {

bool g_nonBlocking = false;

} // namespace

CommonDialogScript::CommonDialogScript() = default;

CommonDialogScript::~CommonDialogScript()
{
    if (!m_queue.isEmpty())
        qWarning("CommonDialogScript: %d scripted answer(s) never used", int(m_queue.size()));
}

CommonDialogScript& CommonDialogScript::choose(const QString& path)
{
    m_queue.append({false, path});
    return *this;
}

CommonDialogScript& CommonDialogScript::cancel()
{
    m_queue.append({true, QString()});
    return *this;
}

void CommonDialogScript::setNonBlocking(bool on)
{
    g_nonBlocking = on;
}

bool CommonDialogScript::isNonBlocking()
{
    return g_nonBlocking;
}

bool CommonDialogScript::answerWithoutPerson(ShownDialog& dialog)
{
    if (CommonDialogScript* script = current()) {
        script->take(dialog);
        return true;
    }
    // A current script outranks this flag. Nothing is recorded here, because shown() and
    // unexpected() belong to a script.
    if (g_nonBlocking) {
        dialog.answer.clear();
        dialog.scripted = false;
        qWarning().noquote() << "unscripted file dialog cancelled:" << dialog.title;
        return true;
    }
    return false;
}

void CommonDialogScript::take(ShownDialog& dialog)
{
    if (m_queue.isEmpty()) {
        dialog.answer.clear();
        dialog.scripted = false;
        m_unexpected.append(dialog.title + QLatin1String(": no scripted answer"));
    } else {
        // A scripted cancel leaves the same empty answer as a missing step; only the scripted flag
        // tells them apart.
        const Step step = m_queue.takeFirst();
        dialog.answer = step.cancel ? QString() : step.path;
        dialog.scripted = true;
    }
    m_shown.append(dialog);
}

} // namespace qz::ui
