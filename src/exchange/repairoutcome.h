// What a maintenance of the data file asks and says beyond "done" or "refused": a repair that
// could not bring back every row (keep the new file, or put the damaged original back), and a
// file that holds objects the program does not make (rebuild it without them, asked by name).
// Used by the repair window, the login's repair and the compaction of the maintenance window.
#pragma once

#include "data/filemaintenance.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace qz::exchange {

// After a repair that lost rows (result.keptOriginal set): shows what was lost, where the
// original lies, and asks whether to keep the repaired file; No puts the original back. The
// outcome is shown as an alert over owner. True when the repaired file stays the data file.
bool AnswerLostRows(const data::MaintenanceResult& result, const QString& dataFile, QWidget* owner);

// Asks whether to rebuild the data file from the program's statements without the objects named
// (and with the program's own definitions of its tables). True on Yes; nothing is dropped unasked.
bool ConfirmRebuildWithout(const QString& dataFile, const QStringList& objects, QWidget* owner);

// The text that says a compaction or restore is done, followed by its notice when it has one.
QString WithNotice(const QString& done, const data::MaintenanceResult& result);

// After a maintenance that wrote rows anew (result.writtenAnew: the version row, the operator
// "admin" with the initial password): what, then what was written, in a box that stays until
// the clerk presses it, where a timed alert could go unread. False, showing nothing, for any
// other result: the caller says "done" as it does.
bool ShowWrittenAnew(const QString& what, const data::MaintenanceResult& result, QWidget* owner);

} // namespace qz::exchange
