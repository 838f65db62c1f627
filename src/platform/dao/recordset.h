#pragma once

// Rows to navigate and edit, in the three kinds the windows use:
//  - Table: a whole table, in rowid order or in the order of a named index (setIndex);
//    seek() is one index lookup and moveNext()/movePrevious() continue in index order,
//    fetched a page at a time, so a table of any size costs only the rows visited.
//  - Dynaset: the rows of a SELECT on one table; the keyset (rowids) is taken at open and
//    requery, and rows can be edited. Rows are read a page at a time as they become current;
//    a page serves while this database writes nothing and for a moment after it was read, so
//    a row reached later (or after any write here) is read as it is then. Find runs its
//    criterion as a query on the table, and a bookmark is found without a search. A SELECT
//    the layer cannot key (joins, DISTINCT, views) opens read-only.
//  - Snapshot: a read-only copy of any SELECT.
// An empty recordset is at BOF and EOF. A field at BOF/EOF or on a deleted row is error
// 3021; anything after close() (or the database's) is 3420. Dates come back as
// QDateTime, yes/no as bool.

#include "criteria.h"
#include "database.h"
#include "field.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>

namespace qz::dao {

// Returns to the same row of the same recordset.
class Bookmark
{
public:
    Bookmark() = default;
    bool isValid() const { return m_valid; }
    bool operator==(const Bookmark &) const = default;

private:
    friend class Recordset;
    explicit Bookmark(qint64 value)
        : m_value(value)
        , m_valid(true)
    {
    }
    qint64 m_value = 0;
    bool m_valid = false;
};

enum class EditMode { None = 0, Edit = 1, AddNew = 2 };

// The row an edit() began on, for a rule that stores the edit with statements of its own
// (WriteChangedColumns): its table, rowid and each writable column as stored then.
struct RowAtEdit {
    QString table;
    qint64 rowid = 0;
    QHash<QString, QVariant> stored;
};

class Recordset
{
public:
    ~Recordset();
    Recordset(const Recordset &) = delete;
    Recordset &operator=(const Recordset &) = delete;

    RecordsetType type() const { return m_type; }
    QString name() const { return m_source; }
    bool isOpen() const;
    bool updatable() const;
    void close();

    // What the recordset reads, for a reader of its own that must not hold this one open or
    // copy it (the list viewer reads a page at a time): a SELECT giving the same rows in the
    // same order, and the values bound to it. A table gives its rows in its current index's
    // order (rowid order without one). Rows read afresh are the rows as they are then.
    struct Source {
        QString sql;
        QVariantList values;
    };
    Source source() const;
    // The database the recordset reads; nullptr once it or the database is closed.
    Database *database() const { return isOpen() ? m_db : nullptr; }
    // The one table whose rows a table recordset or a dynaset reads; empty for a snapshot and
    // for rows the layer cannot key.
    QString baseTable() const;

    bool bof() const;
    bool eof() const;
    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    void move(int rows);

    int recordCount();
    int absolutePosition();             // 0-based; -1 without a current row
    void setAbsolutePosition(int position);

    Bookmark bookmark();
    void setBookmark(const Bookmark &bookmark);
    Bookmark lastModified() const;      // the row last added or changed here

    // Table recordsets: the index by the name the schema gives it ("编号" for the engine
    // index "药品名录.编号"); an empty name orders by rowid. Moves to the first row.
    void setIndex(const QString &name);
    QString index() const { return m_indexName; }
    // op is "=", ">=", ">", "<=" or "<"; the values are the leading index columns.
    // Found: the current row; not found: noMatch() and no current row.
    bool seek(const QString &op, const QVariantList &keys);
    bool seek(const QString &op, const QVariant &key) { return seek(op, QVariantList{key}); }

    bool findFirst(const Criteria &criteria);
    bool findLast(const Criteria &criteria);
    bool findNext(const Criteria &criteria);
    bool findPrevious(const Criteria &criteria);
    bool noMatch() const { return m_noMatch; }

    Fields fields() { return Fields(this); }
    Field field(const QString &name);
    Field field(int index);
    int fieldCount() const;
    int fieldIndex(const QString &name) const; // -1 when absent

    void addNew();
    void edit();
    // edit() over a row noted earlier with currentRecord() (a record window notes the row it
    // shows): update() then judges the changed fields against those values, not the row as it
    // reads now, so a change another seat made since the row was noted refuses the update.
    // 3197 at once when the current row is another one (another rowid).
    void edit(const RowAtEdit &from);
    // The current row as it reads now, every writable field, in the form edit() keeps.
    RowAtEdit currentRecord();
    // Writes the changed fields. After an addNew() the current row stays where it was and
    // lastModified() names the new row. After an edit() only the fields whose value differs
    // from the row as edit() read it are written, and only while the stored row still holds
    // those values and still is the record edit() began on (its key columns, those of the
    // table's unique indexes, unchanged: a rowid the engine gave again to a new row is not the
    // same record): otherwise nothing is written, the edit stays open and the error is 3197
    // (another seat changed the record). A row gone meanwhile is 3021.
    void update();
    void cancelUpdate();
    void deleteRow();
    EditMode editMode() const { return m_mode; }
    // The row as edit() read it; 3020 outside an edit.
    RowAtEdit rowAtEdit();

    void requery();

    struct Impl; // the kind-specific state, in recordset.cpp

private:
    friend class Database;
    friend class Field;
    friend class Fields;

    Recordset(Database *db, const QString &source, RecordsetType type, const QVariantList &params);
    void invalidate();
    void ensureOpen() const;

    QVariant fieldValue(int index);
    // The stored number of a field when it holds one (no edit pending): the strict
    // accessors read it without building a QVariant.
    bool storedNumber(int index, double &out);
    bool storedText(int index, QString &out);
    void setFieldValue(int index, const QVariant &value);
    const FieldInfo &fieldInfo(int index) const;
    bool fieldUpdatable(int index) const;

    Database *m_db;
    QString m_source;
    RecordsetType m_type;
    QString m_indexName;
    EditMode m_mode = EditMode::None;
    bool m_noMatch = false;
    std::unique_ptr<Impl> d;
};

} // namespace qz::dao
