/*
 * Keeps one row per marked document, a pair of header table name and number, in a table of the
 * data file. Marking creates that table on demand; the other operations look for it first and
 * change nothing, or answer false, when it is absent. The clean-up compares the pairs with the
 * header tables, so it must follow the deletion of the documents.
 */
#include "data/readinmarks.h"

#include "platform/dao/database.h"
#include "platform/dao/sqltext.h"

#include <QStringList>
#include <QVariantList>

namespace qz::data {

namespace {

// Asked once per void, edit or clearing, never per saved line; a file that never took a
// read-in has no table, and a query of it would fail.
bool hasMarks(dao::Database& db)
{
    return !db.scalar(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                      {ReadInDocumentsTable})
                .isNull();
}

QString quotedTable()
{
    return dao::quoteIdentifier(ReadInDocumentsTable);
}

} // namespace

QString ReadInDocumentsStatement()
{
    // The pair is the key because two kinds may use the same number; NOCASE makes "a1" and "A1"
    // one document.
    return QStringLiteral("CREATE TABLE %1 (\"单据表\" TEXT(20) COLLATE NOCASE, \"单号\" TEXT(20) COLLATE NOCASE, "
                          "PRIMARY KEY (\"单据表\", \"单号\"))")
        .arg(quotedTable());
}

void MarkReadIn(dao::Database& db, DocumentKind kind, const QString& number)
{
    static const QString ensure =
        ReadInDocumentsStatement().replace(QStringLiteral("CREATE TABLE "), QStringLiteral("CREATE TABLE IF NOT EXISTS "));
    db.execute(ensure);
    // Marking a document twice keeps its single row instead of failing on the primary key.
    db.execute(QStringLiteral("INSERT OR IGNORE INTO %1 (\"单据表\", \"单号\") VALUES (?, ?)").arg(quotedTable()),
               {KindInfo(kind).headerTable, number});
}

bool IsReadIn(dao::Database& db, DocumentKind kind, const QString& number)
{
    if (!hasMarks(db))
        return false;
    return !db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE \"单据表\" = ? AND \"单号\" = ?").arg(quotedTable()),
                      {KindInfo(kind).headerTable, number})
                .isNull();
}

void UnmarkReadIn(dao::Database& db, DocumentKind kind, const QString& number)
{
    if (!hasMarks(db))
        return;
    db.execute(QStringLiteral("DELETE FROM %1 WHERE \"单据表\" = ? AND \"单号\" = ?").arg(quotedTable()),
               {KindInfo(kind).headerTable, number});
}

void DropMarksOfGoneDocuments(dao::Database& db)
{
    if (!hasMarks(db))
        return;
    QStringList kept;
    QVariantList tables;
    for (const DocumentKindInfo& kind : DocumentKinds()) {
        // Each kind adds one condition and, below, one bound name, so both lists must stay in
        // step. A mark survives if its own kind's table still holds the number; the same number
        // under another kind does not save it.
        kept << QStringLiteral("(\"单据表\" = ? AND \"单号\" IN (SELECT \"单号\" FROM %1))")
                    .arg(dao::quoteIdentifier(kind.headerTable));
        tables << kind.headerTable;
    }
    db.execute(QStringLiteral("DELETE FROM %1 WHERE NOT (%2)").arg(quotedTable(), kept.join(QStringLiteral(" OR "))),
               tables);
}

} // namespace qz::data
