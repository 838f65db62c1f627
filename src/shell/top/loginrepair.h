// Repairing and compacting the data file from the login window, chosen by the operator or
// started by itself after the previous run stopped on a damaged file (`Options`/`Repair` "0").
// The engine compacts (and so repairs) the file and the result replaces the data file in one
// rename, only while no other seat is logged in; the file is never deleted first.
#pragma once

#include <QString>

class QWidget;

namespace qz::shell {

// The question asked before the repair: the ordinary one when `Options`/`Repair` reads True,
// the one after a damaged-file stop when it reads False.
QString RepairQuestion(bool repairFlag);

// `Options`/`Repair` (default "1") read as a Boolean; a text that cannot be read counts as True,
// the ordinary state.
bool RepairFlag();

enum class LoginRepairResult {
    Declined, // the question was answered No: nothing changed, the data file stays open
    Failed,   // refused or failed: the reason was shown, the data file is unchanged
    Repaired, // the compacted file replaced the data file; `Options`/`Repair` is "1"
};

// The repair command. Asks the question (over owner); on Yes releases the shared data objects
// (they stay closed: the next use meets error 3420 and reopens the file), compacts the data
// file in place and reports the outcome as an alert. Only a repair that succeeded sets
// `Options`/`Repair` to "1", so a refused one is asked again at the next login.
// Objects the program does not make refuse the repair unless the user, asked with their names,
// agrees to rebuild the file without them. A repair that lost rows names them and asks whether
// to keep the repaired file or put the original back (Failed either way: not a success).
LoginRepairResult RunLoginRepair(QWidget* owner);

// For a data file the opening refused (OpenResult::Refused): asks, naming the objects and
// definitions that are not the program's own, whether to rebuild the file from the program's
// statements without them, and does so on Yes. True when the rebuilt file took its place.
bool RebuildRefusedDataFile(const QString& path, QWidget* owner);

} // namespace qz::shell
