#pragma once

// The file of a writer that builds its bytes in memory (delimited text, Lotus
// worksheets): the bytes go out in large pieces and at close, and a file that
// cannot be made or written is thrown as ExportFailure with the system's text.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace qz::exportfile {

class BufferedFile
{
public:
    void open(const QString &path);
    // What is still to be written; append to it.
    QByteArray &bytes() { return m_buffer; }
    // Writes what is held once it has grown large: call after each row.
    void flushWhenFull();
    // Writes the rest and closes the file.
    void close();
    // Closes the file after a failure, writing nothing more.
    void abandon() { m_file.close(); }

private:
    void flush();

    QFile m_file;
    QByteArray m_buffer;
};

} // namespace qz::exportfile
