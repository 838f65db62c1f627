// Opening the data file for normal work: the clock check against the day of the last start,
// the database with the main (or the older fallback) key, the upgrade to the current version,
// the shared recordsets, the stamp of the day and the check of the daily counters.
// The login window calls it when it loads, relocates the file, or reopens stale objects.
#pragma once

#include <QString>

namespace qz::data {

enum class OpenResult {
    Opened,        // the shared data objects are open on the file
    Failed,        // an error was reported; the previous shared objects are untouched
    QuitRequested, // the clock was set back and the user chose to quit: the caller ends the program
    // The file holds objects the program does not make (a trigger, a view, another table or
    // index) or definitions of its tables that are not the program's: named in an alert,
    // nothing of the file read or written further. The login offers to rebuild it.
    Refused,
};

// Opens session().DataFilePath.
OpenResult OpenDataFile();

// Opens `path`; session().DataFilePath becomes `path` only when the file opened, so a failed
// relocation leaves the file in use (and its shared objects) as they were.
OpenResult OpenDataFile(const QString& path);

} // namespace qz::data
