// The records a printout reads, a page at a time by offset: the recordset printer asks for
// page p at offset p × RowsPerPage and never holds more than that page, and its totals take
// one pass over the few columns they add. The list viewer's paged source offers the same
// reads; StatementPages serves a SELECT on a database, ListPages a fixed table (tests).
#pragma once

#include "platform/dao/fieldinfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace qz::dao {
class Database;
}

namespace qz::lists {

// The width of a text in half-ems: a Chinese character takes two, anything else one. Cheap
// enough for every cell of a long list; only the widest few are measured with the font.
int RoughTextWidth(const QString& text);

// The few texts of each column that are widest by RoughTextWidth among all it was given.
class WidestTexts
{
public:
    explicit WidestTexts(int columns, int keep = 6);
    void add(int column, const QString& text);
    // Per column, widest first.
    QList<QStringList> texts() const;

private:
    int m_keep;
    QList<QList<QPair<int, QString>>> m_top;
};

struct RecordColumn {
    QString name;
    dao::FieldType type = dao::FieldType::Text;
    int size = 0;
};

class RecordPages
{
public:
    virtual ~RecordPages() = default;

    virtual int columnCount() const = 0;
    virtual QStringList columnNames() const = 0;
    // Name, field type and size of a column; by default a text column of size 0.
    virtual RecordColumn column(int index) const;
    // Up to `rows` records from `offset` (0-based), each one value per column; fewer (or none)
    // past the end.
    virtual QList<QVariantList> page(qint64 offset, int rows) = 0;
    virtual qint64 count() = 0;
    // False once the source is gone (its database closed): nothing can be printed from it.
    virtual bool isOpen() const { return true; }
    // Where the records come from, as a print of them is known by (ListPrintKey): a statement
    // and the values bound to it; empty for a fixed table.
    virtual QString origin() const { return {}; }
    // Every record once, in order, with only the values of `columns` (in that order). The
    // default reads large pages; a source that can stream does better.
    virtual void scan(const QList<int>& columns, const std::function<void(const QVariantList&)>& each);
    // The same, in whatever order the records come cheapest: for a pass whose result no order
    // changes. By default as scan.
    virtual void scanAnyOrder(const QList<int>& columns, const std::function<void(const QVariantList&)>& each);
    // For each of `columns` (in that order), its few widest texts as printed, from one pass.
    QList<QStringList> widestTexts(const QList<int>& columns);

protected:
    // The widest texts a date column prints, without a pass over every record, where the
    // source can tell: every day prints as wide as any other, a day with a time wider. Null:
    // the pass reads them.
    virtual std::optional<QStringList> widestDates(int column);
};

// What a list print is known by, for the question before a list is printed again while a print
// of it has not all come out: its title and the rows it prints, as `rows` names them (where they
// come from, RecordPages::origin, and which of them: 全部, 所选 and which, 当前页 and which).
// Prints that differ in either are different prints: printing 所选 of a list whose whole print is
// not out asks nothing, nor does the same title over other rows.
QString ListPrintKey(const QString& title, const QString& rows);

// A fixed table of records, kept in memory.
class ListPages : public RecordPages
{
public:
    ListPages(QList<RecordColumn> columns, QList<QVariantList> rows);
    int columnCount() const override { return int(m_columns.size()); }
    QStringList columnNames() const override;
    RecordColumn column(int index) const override { return m_columns.value(index); }
    QList<QVariantList> page(qint64 offset, int rows) override;
    qint64 count() override { return m_rows.size(); }

private:
    QList<RecordColumn> m_columns;
    QList<QVariantList> m_rows;
};

// A SELECT (or a table name) with bound values: each page is its own short statement with
// LIMIT and OFFSET, so no statement stays open between pages; the count is asked once.
class StatementPages : public RecordPages
{
public:
    StatementPages(dao::Database& db, const QString& sqlOrTable, const QVariantList& values = {});
    int columnCount() const override { return int(m_columns.size()); }
    QStringList columnNames() const override;
    RecordColumn column(int index) const override { return m_columns.value(index); }
    QList<QVariantList> page(qint64 offset, int rows) override;
    qint64 count() override;
    bool isOpen() const override;
    QString origin() const override;
    void scan(const QList<int>& columns, const std::function<void(const QVariantList&)>& each) override;
    // Without the statement's order, where nothing else depends on it: no sort of every record.
    void scanAnyOrder(const QList<int>& columns, const std::function<void(const QVariantList&)>& each) override;

protected:
    std::optional<QStringList> widestDates(int column) override;

private:
    void scanStatement(const QString& statement, const QList<int>& columns,
                       const std::function<void(const QVariantList&)>& each);
    dao::Database& m_db;
    QString m_select;
    QVariantList m_values;
    QList<RecordColumn> m_columns;
    qint64 m_count = -1;
};

} // namespace qz::lists
