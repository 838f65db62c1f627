// A file written beside its target and put in the target's place only once every write, the
// flush to disk and the close went through: a print to a file on a full disk, or into a folder
// it may not write, leaves no half file behind and a file of that name as it was. Draw a PDF on
// it as on any device, then commit(); until then, and whenever it fails, the target is
// untouched, and the file beside it is removed when it fails or is dropped. (QSaveFile does the
// same but keeps only its own kind of error, and the clerk is told why: the disk is full, …)
// A target that is a symbolic link is the file the link names: that file is written, the link
// stays. Given names to claim instead, the finished file takes the first of them that is free
// and never replaces a file: no name is taken, even empty, before the file is complete.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <functional>

namespace qz::print {

class StagedFile : public QIODevice
{
public:
    // The n-th name to try (from 1) for a file that takes a free name; empty: no more.
    using FreeName = std::function<QString(int n)>;

    explicit StagedFile(const QString& target);
    // Puts the file under freeName(1), freeName(2), … whichever is free at commit(); target
    // is where it is written beside (freeName(1), as a rule).
    StagedFile(const QString& target, FreeName freeName);
    ~StagedFile() override; // not committed: what was written is dropped

    // Makes the file beside the target and opens the device on it; false, with why(), when the
    // folder does not take it.
    bool create();
    // Writes out what is held, syncs it to disk, closes it and renames it over the target (or
    // under the first free name). False, with why() and the file beside the target gone, when
    // any of these failed.
    bool commit();
    // Drops what was written; the target stays as it was.
    void discard();

    // The file written: the target, the file its link names, or the free name it took.
    const QString& target() const { return m_target; }
    // Why the file could not be written, in the clerk's words (disk full, no right to write …).
    QString why() const;

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool flushHeld();
    void fail(int error);
    bool claimFreeName();

    QString m_target;
    FreeName m_freeName;
    QString m_staging;
    QByteArray m_held; // written, not yet handed to the system
    int m_fd = -1;
    int m_error = 0;   // the first error met (errno)
};

} // namespace qz::print
