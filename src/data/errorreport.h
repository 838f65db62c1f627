// The one report of a trapped error: the engine's common numbers become fixed texts behind
// "错误号：", shown as an alert or asked as a continue question. Call ShowError from a catch
// block: it reads the exception being handled, as the old "current error" was read.
#pragma once

#include <QString>

namespace qz::dao { class Recordset; }

namespace qz::data {

struct ErrorInfo {
    int number = 0; // 0: no error
    QString description;
    // The data file refused the write whatever it held (dao::EngineError::refusedByFile): a row
    // refused so can be left.
    bool refusedByFile = false;
};

// The error being handled in the enclosing catch block (number 0 outside one).
// EngineError keeps its number; OverflowError is 6; any other exception is 5 with its text.
ErrorInfo CurrentError();

// ask 0: an alert; any other value: a Yes/No question ending in " 继续吗？". 1 when the
// user answered Yes, else 0. Never throws.
int ShowError(int ask);
int ShowError(int ask, const ErrorInfo& error);

// For the catch block around an edit of rs (which may be null): abandons its pending AddNew or
// Edit, quietly, then reports the error being handled as ShowError(0) does.
void CancelEditAndShowError(dao::Recordset* rs);

// The fixed text for a number, or the description when it has none. For 3265 (an item not found)
// the fixed text is followed by the description, which names the item, its table and its file.
QString ErrorText(const ErrorInfo& error);

// The fixed text of 3078, 3126 and 3265: the file is not a standard data file of the system.
QString NotStandardText();

// The damaged-file stop: tells the user, asks the next login to repair, forces the shutdown.
void StopForRepair();

} // namespace qz::data
