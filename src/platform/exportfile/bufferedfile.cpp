/*
 * Collects bytes in memory and writes them out once at least 65536 are held or the file is closed,
 * turning file errors into ExportFailure.
 */
#include "bufferedfile.h"

#include "tablewriter.h"

namespace qz::exportfile {

namespace {

constexpr qsizetype FlushSize = 1 << 16;

} // namespace

void BufferedFile::open(const QString &path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ExportFailure{m_file.errorString()};
}

void BufferedFile::flushWhenFull()
{
    if (m_buffer.size() >= FlushSize)
        flush();
}

void BufferedFile::close()
{
    flush();
    m_file.close();
    // QFile buffers too, so a failed write may show only after its close.
    if (m_file.error() != QFileDevice::NoError)
        throw ExportFailure{m_file.errorString()};
}

void BufferedFile::flush()
{
    if (m_file.write(m_buffer) != m_buffer.size())
        throw ExportFailure{m_file.errorString()};
    m_buffer.clear();
}

} // namespace qz::exportfile
