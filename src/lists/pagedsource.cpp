#include "lists/pagedsource.h"

#include "platform/dao/database.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"

namespace qz::lists {

namespace {

QString selectOf(const QString& sqlOrTable)
{
    QString inner = sqlOrTable.trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner.chop(1);
    const bool select = inner.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)
                        || inner.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive);
    return select ? inner : QStringLiteral("SELECT * FROM ") + dao::quoteIdentifier(inner);
}

} // namespace

PagedSource::PagedSource(dao::Database& db, const QString& sqlOrTable, const QVariantList& values)
    : StatementPages(db, sqlOrTable, values)
    , m_database(db)
    , m_statement(selectOf(sqlOrTable))
    , m_boundValues(values)
{
}

std::shared_ptr<PagedSource> PagedSource::ofRecordset(dao::Recordset& rs)
{
    dao::Database* db = rs.database();
    if (!db)
        throw dao::EngineError(dao::ErrorNumber::ObjectInvalid, QStringLiteral("对象无效或不再设置。"));
    const dao::Recordset::Source source = rs.source();
    return std::make_shared<PagedSource>(*db, source.sql, source.values);
}

PagedSource::Page PagedSource::read(qint64 offset, int rows)
{
    Page p;
    if (rows <= 0 || offset < 0)
        return p;
    // One row beyond the page tells whether another page follows, without a count.
    p.rows = page(offset, rows + 1);
    if (p.rows.size() > rows) {
        p.more = true;
        p.rows.resize(rows);
    }
    return p;
}

qint64 PagedSource::countUpTo(qint64 limit)
{
    if (limit <= 0)
        return 0;
    QVariantList values = m_boundValues;
    values << limit;
    return m_database
        .scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM (") + m_statement + QStringLiteral(") LIMIT ?)"),
                values)
        .toLongLong();
}

} // namespace qz::lists
