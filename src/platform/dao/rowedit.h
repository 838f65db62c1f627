#pragma once

// Storing a record window's edit with statements of a rule's own (a stock row whose key is
// rebuilt, a catalogue row whose code other rows follow) under the same promise a dynaset's
// update() keeps: only the columns whose value changed since edit() are written, and only
// while the stored row still holds what edit() read in each of them.

#include "recordset.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace qz::dao {

// The columns of values (typed as a field's value) whose value differs from the row at edit;
// a column the table lacks is left out. 3421 for a value its column refuses.
QHash<QString, QVariant> ChangedColumns(Database &db, const RowAtEdit &row, const QHash<QString, QVariant> &values);

// Inside the caller's transaction: writes changed (from ChangedColumns) and unchecked (values
// the rule derives, such as a rebuilt key) into the row. Nothing is written, and the error is
// 3197, when a column of changed no longer holds its value at edit or the row is no longer
// that record (a key column, see RowKeyColumns, holds another value); 3021 when the row is gone.
void WriteChangedColumns(Database &db, const RowAtEdit &row, const QHash<QString, QVariant> &changed,
                         const QHash<QString, QVariant> &unchecked = {});

// The columns that tell one record of table from another: those of its unique indexes, in
// the order the schema gives them. A rowid alone does not: the engine gives a deleted row's
// rowid to the next new row.
QStringList RowKeyColumns(Database &db, const QString &table);

// Whether the file still holds the record row was read from: its row, still that record (one of
// its key columns, see RowKeyColumns, holds what it held; a record renamed is still there).
// False once another seat deleted it, or the engine gave its row to another record.
bool RecordStillThere(Database &db, const RowAtEdit &row);

// The message of error 3197, for callers that refuse an edit on their own check.
QString ChangedByOtherUserText();

} // namespace qz::dao
