// Answers the file and folder dialogs of CommonDialog from a test instead of a person, and
// records every dialog shown. Create one on the stack before the code that opens a dialog;
// while it lives no dialog waits for anyone. Answers are used in order; a dialog that finds
// none is cancelled and listed by unexpected().
#pragma once

#include "platform/ui/scriptstack.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qz::ui {

// One dialog as it appeared, and how it was answered.
struct ShownDialog {
    enum Kind { Open, Save, Folder };
    Kind kind = Open;
    QString title;
    QString filter;           // the classic filter text as the caller set it
    QStringList nameFilters;  // as the dialog shows them
    int flags = 0;
    QString initDir;
    QString proposedName;     // FileName before the call (folder: the start folder)
    QString answer;           // what the caller got: a path, or "" for Cancel
    bool scripted = false;    // false: cancelled because the script had no answer
};

class CommonDialogScript : public ScriptStack<CommonDialogScript>
{
public:
    CommonDialogScript();
    ~CommonDialogScript();

    // The next dialog returns this path (a file or a folder) as if the user had chosen it.
    CommonDialogScript& choose(const QString& path);
    // The next dialog is cancelled.
    CommonDialogScript& cancel();

    const QList<ShownDialog>& shown() const { return m_shown; }
    QStringList unexpected() const { return m_unexpected; }
    int pending() const { return int(m_queue.size()); }

    // Without any script alive, cancel every dialog at once instead of waiting (with a warning
    // on the log). For test programs that open dialogs they do not script.
    static void setNonBlocking(bool on);
    static bool isNonBlocking();

    // Called by CommonDialog with the dialog filled in; fills in the answer and returns true
    // when no person is to be asked.
    static bool answerWithoutPerson(ShownDialog& dialog);

private:
    struct Step {
        bool cancel = false;
        QString path;
    };

    void take(ShownDialog& dialog);

    QList<Step> m_queue;
    QList<ShownDialog> m_shown;
    QStringList m_unexpected;
};

} // namespace qz::ui
