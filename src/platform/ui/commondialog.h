// The shared file dialog `Dlg`: set DialogTitle, Filter and Flags, call ShowOpen (or ShowSave),
// read FileName (empty after Cancel). Also browses for a folder. Every file dialog the program
// shows goes through here, so a test answers it from a CommonDialogScript instead of a person.
//
// Filter keeps the classic form "描述|模式;模式|描述|模式" and is shown as Qt name filters
// ("描述 (模式 模式)"); "*.*" becomes "*" so that files without an extension are listed too.
// Of the classic Flags only these change anything here:
//   OFNFileMustExist (0x1000)  ShowOpen accepts only an existing file;
//   OFNOverwritePrompt (0x2)   ShowSave asks before it replaces a file.
// The others are accepted and ignored: OFNHideReadOnly (0x4, the dialog has no read-only box),
// OFNNoValidate (0x100, names are never checked for characters Windows forbade), OFNPathMustExist
// (0x800, the dialog never returns a path into a missing folder), OFNExplorer, OFNNoChangeDir.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace qz::ui {

enum CommonDialogFlag : int {
    OFNOverwritePrompt = 0x2,
    OFNHideReadOnly = 0x4,
    OFNNoValidate = 0x100,
    OFNPathMustExist = 0x800,
    OFNFileMustExist = 0x1000,
};

// "描述|模式;模式|…" as Qt name filters; an odd trailing description without a pattern is dropped.
QStringList NameFiltersFromClassic(const QString& filter);

class CommonDialog {
public:
    QString DialogTitle;
    QString Filter;
    int FilterIndex = 1; // 1-based, as the classic dialog counts the filter pairs
    int Flags = 0;
    QString InitDir;
    QString FileName; // proposed name before the call, the chosen full path after it ("" on Cancel)
    // ShowSave: the extension (without the dot) a name typed without one gets, as the classic
    // dialog's DefaultExt; empty adds none.
    QString DefaultExt;

    // Modal over parent (BoxOwner: the active window when none, never a toast). FileName is "" when cancelled.
    void ShowOpen(QWidget* parent = nullptr);
    void ShowSave(QWidget* parent = nullptr);

    // A folder chosen by the user, or "" when cancelled; starts in startFolder.
    static QString BrowseForFolder(const QString& title, const QString& startFolder = QString(),
                                   QWidget* parent = nullptr);
};

} // namespace qz::ui
