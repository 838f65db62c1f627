#include "engineerror.h"

#include <QStringList>

#include <sqlite3.h>

namespace qz::dao {

QString ItemNotFoundText(const QString &item, const QString &table, const QString &file)
{
    QStringList where;
    if (!table.isEmpty())
        where << QStringLiteral("表'%1'").arg(table);
    if (!file.isEmpty())
        where << QStringLiteral("文件'%1'").arg(file);
    return QStringLiteral("在此集合中找不到项目：") + item
           + (where.isEmpty() ? QString() : QStringLiteral("（") + where.join(QStringLiteral("，")) + QStringLiteral("）"));
}

EngineError::EngineError(int number, const QString &text, int engineCode)
    : m_number(number)
    , m_engineCode(engineCode)
    , m_text(text)
    , m_what(QStringLiteral("%1: %2").arg(number).arg(text).toUtf8())
{
}

bool EngineError::onContent() const noexcept
{
    switch (m_engineCode & 0xff) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_TOOBIG:
        return true;
    default:
        return false;
    }
}

bool EngineError::onDisk() const noexcept
{
    return (m_engineCode & 0xff) == SQLITE_IOERR && m_engineCode != SQLITE_IOERR_NOMEM;
}

bool EngineError::valueTooLong() const noexcept
{
    return (m_engineCode & 0xff) == SQLITE_TOOBIG;
}

bool EngineError::memoryShort() const noexcept
{
    return (m_engineCode & 0xff) == SQLITE_NOMEM || m_engineCode == SQLITE_IOERR_NOMEM;
}

bool EngineError::refusedByFile() const noexcept
{
    // The dao layer's own: a file opened read-only, data objects closed under the statement.
    if (m_number == ErrorNumber::ReadOnly || m_number == ErrorNumber::ObjectInvalid)
        return true;
    if (onDisk())
        return true;
    switch (m_engineCode & 0xff) {
    case SQLITE_READONLY: // among them a file renamed or replaced under the connection
    case SQLITE_FULL:
    case SQLITE_CANTOPEN: // the journal beside it cannot be made
    case SQLITE_PERM:
    case SQLITE_NOLFS:
    case SQLITE_PROTOCOL:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_NOMEM: // what the engine answers for a page that fails its checksum
        return true;
    default:
        return false;
    }
}

} // namespace qz::dao
