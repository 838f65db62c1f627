// A file written beside its target and put in the target's place only once every write, the
// flush to disk and the close went through: a print to a file on a full disk, or into a folder
// it may not write, leaves no half file behind and a file of that name as it was. Draw a PDF on
// it as on any device, then commit(); until then, and whenever it fails, the target is
// untouched, and the file beside it is removed when it fails or is dropped. (QSaveFile does the
// same but keeps only its own kind of error, and the clerk is told why: the disk is full, …)
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace qz::print {

class StagedFile : public QIODevice
{
public:
    explicit StagedFile(const QString& target);
    ~StagedFile() override; // not committed: what was written is dropped

    // Makes the file beside the target and opens the device on it; false, with why(), when the
    // folder does not take it.
    bool create();
    // Writes out what is held, syncs it to disk, closes it and renames it over the target.
    // False, with why() and the file beside the target gone, when any of these failed.
    bool commit();
    // Drops what was written; the target stays as it was.
    void discard();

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

    QString m_target;
    QString m_staging;
    QByteArray m_held; // written, not yet handed to the system
    int m_fd = -1;
    int m_error = 0;   // the first error met (errno)
};

} // namespace qz::print
