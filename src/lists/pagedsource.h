// The list viewer's reader: a table, or a SELECT with bound values, read a page at a time.
// Each page is its own short statement that is finished before it returns, so no statement
// stays open between pages (its read lock would block the other seats' saves) and nothing holds
// more than the page asked for; rows are counted only when a caller asks. The recordset printer
// takes it as its RecordPages.
//
// Where the engine can seek the order (one table, or UNION ALL arms of one table each, ordered
// by result columns an index serves, or unordered in rowid order), the pages go by key: the
// order's values, the arm and the rowid of a page's last (or first) row are kept, and the next
// (or previous) page starts after (before) them, so a page deep in a million rows costs what
// the first does. The rows then come in that order, ties by rowid and then arm (unordered: arm
// after arm, each by rowid), on every page.
// Elsewhere each page is read with LIMIT/OFFSET.
#pragma once

#include "lists/recordpages.h"

#include <memory>
#include <optional>
#include <vector>

namespace qz::dao {
class Database;
class Recordset;
}

namespace qz::lists {

class PagedSource : public StatementPages
{
public:
    // A table name or a SELECT (a trailing ";" is dropped) with the values bound to its "?".
    // Throws the engine's error when the statement cannot run.
    PagedSource(dao::Database& db, const QString& sqlOrTable, const QVariantList& values = {});

    // The rows a recordset reads, read afresh: its statement and bound values (a table in its
    // index's order). The recordset itself is neither moved nor kept.
    static std::shared_ptr<PagedSource> ofRecordset(dao::Recordset& rs);

    // Up to `rows` rows from `offset`, and whether any row follows them.
    struct Page {
        QList<QVariantList> rows;
        bool more = false;
    };
    Page read(qint64 offset, int rows);
    // The last `rows` of `total` rows (the count the caller took), in order: read from the far
    // end where the pages go by key, so the last page costs what the first does; by offset
    // elsewhere. A read of the page before it then goes by key too.
    QList<QVariantList> readLast(qint64 total, int rows);

    // The number of rows, counting no further than limit: a large source costs no more than
    // limit rows (the 全部 button asks whether the rows fit on one page).
    qint64 countUpTo(qint64 limit);

    dao::Database& database() const { return m_database; }
    QString statement() const { return m_statement; }
    QVariantList values() const { return m_boundValues; }

    // Whether the pages go by key (for tests and benchmarks).
    bool pagesByKey();

    // Rows whose order costs a sort of all of them (a join ordered by a chosen column): the
    // first page reads the order once as keys, the rowid of each table of a row (Null where
    // an outer join found none), and every page then reads its rows by those keys, so only
    // the first page pays for the sort. The rows are those the order held when it was read.
    struct RowKeys {
        // SELECT <each table's rowid> FROM … WHERE … ORDER BY …, bound to the source's values.
        QString keys;
        // The columns of a page's rows from "qz$keys"(n, k0, k1, …) joined to the tables by
        // rowid, ORDER BY n; the keys of the page are bound into "qz$keys".
        QString rows;
    };
    void setRowKeys(RowKeys keys);

    // A new source of the same rows (statement, values and row keys), read afresh.
    std::shared_ptr<PagedSource> again() const;

    struct KeyedPlan; // how the statement is read by key, in pagedsource.cpp

private:
    struct Anchor {
        QVariantList keys;
        qint64 arm = 0;
        qint64 rowid = 0;
    };
    void planKeyed();
    QList<QVariantList> readKeyed(const Anchor* anchor, bool forward, int rows, qint64 offset);
    QList<QVariantList> keepAnchors(QList<QVariantList> read, qint64 offset);
    Page readByRowKeys(qint64 offset, int rows);

    dao::Database& m_database;
    QString m_statement; // always a SELECT
    QVariantList m_boundValues;

    bool m_planned = false;
    std::shared_ptr<const KeyedPlan> m_keyed; // null: pages by offset
    // The page read last: where it starts, how many rows, and its first and last rows' keys.
    qint64 m_lastOffset = -1;
    qint64 m_lastCount = 0;
    Anchor m_first, m_last;

    std::optional<RowKeys> m_rowKeys;
    bool m_rowKeysRead = false;
    int m_keyWidth = 0;
    std::vector<qint64> m_keys; // m_keyWidth per row, in order
    std::vector<bool> m_keyNull;
};

} // namespace qz::lists
