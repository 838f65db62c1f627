// Holding a data file for this program alone, for a maintenance that replaces the file
// (compaction, repair, restore): every program that has the file open holds a shared lock on
// a byte of it (Database), and the maintenance takes that byte exclusively for its whole run.
#pragma once

#include <QByteArray>
#include <QString>

namespace qz::dao {

class Database;

// Takes db's file for this program alone until db closes: false, holding nothing more, when
// another program has it open. Meanwhile a program that opens the file waits (SetWaitHook)
// and, after the busy timeout, is told that the file is being maintained (3045). The
// maintenance renames the new file into place before it closes db, so the waiting program
// opens that one.
bool HoldAlone(Database &db);

// Whether db's lock is seen by every program that could have the file open: false when the
// system refused the lock, or the file lies on a share whose locks may stay on this computer
// (NFS mounted without locking, SMB without byte-range locks, other network or user-space
// file systems). Where it is false, "nobody else has the file open" cannot be known.
bool PresenceReachesOthers(Database &db);

// Whether db's path now names another file than the one db has open (or none): the file was
// replaced under this program, and every write to the old one fails (3027).
bool FileReplaced(Database &db);

// The first n bytes of the file at path (fewer when it is shorter, none when it cannot be read)
// and its size (-1 then). Closing any descriptor of a file drops all of the process's locks
// on it, the engine's included, so a file this program has open is read through the one
// descriptor it already holds for it; any other file through one opened for the read.
struct FileStart
{
    QByteArray bytes;
    qint64 size = -1;
};
FileStart ReadFileStart(const QString &path, int n);
// The same for n bytes from offset.
FileStart ReadFileBytes(const QString &path, qint64 offset, int n);

} // namespace qz::dao
