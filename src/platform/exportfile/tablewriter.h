#pragma once

// The one interface each family's writer implements, and the failure they throw.
// ExportTable owns the order: open, then every row once, then finish; after a
// failure it calls abandon() and removes the file. Writers throw ExportFailure.

#include "cellvalue.h"
#include "exportfile.h"

#include <QList>
#include <QString>

#include <memory>

namespace qz::exportfile {

struct ExportFailure
{
    QString message;
    int number = 0;
    qint64 row = 0;
    int field = -1;
};

class TableWriter
{
public:
    virtual ~TableWriter() = default;

    // Refuses a table this family cannot hold (before any file is made).
    virtual void check(const QList<ExportField> &fields, qint64 rowCount) { (void)fields; (void)rowCount; }
    // Creates the file at path (an empty file reserved for it) with the fields.
    virtual void open(const QString &path, const QString &tableName, const QList<ExportField> &fields) = 0;
    // rowNumber counts data rows from 1 (for messages).
    virtual void writeRow(const QList<CellValue> &values, qint64 rowNumber) = 0;
    // Completes and closes the file.
    virtual void finish() = 0;
    // Releases what open() took after a failure; the file is removed afterwards.
    virtual void abandon() = 0;
};

std::unique_ptr<TableWriter> MakeTextWriter();
std::unique_ptr<TableWriter> MakeDBaseWriter();
std::unique_ptr<TableWriter> MakeExcelWriter();
std::unique_ptr<TableWriter> MakeLotusWriter();
std::unique_ptr<TableWriter> MakeSqliteWriter();
std::unique_ptr<TableWriter> MakeParadoxWriter();

// The refusal of a character code page 936 lacks, naming the row (0: the field
// names) and the field.
ExportFailure GbkFailure(const QString &text, qsizetype bad, qint64 row, int field, const QString &fieldName);

// Fields' names made fit for a family with short byte-counted names: GBK bytes cut
// to maxBytes on a character, then made unique (ignoring ASCII case) by a digit
// in place of the last characters. Throws ExportFailure for a character GBK lacks.
QList<QByteArray> ShortFieldNames(const QList<ExportField> &fields, int maxBytes);

} // namespace qz::exportfile
