#pragma once

// Writing one table (named fields, whole rows of cell texts) into a desktop file
// of another program: delimited text, a dBASE table, an Excel workbook, a Lotus
// worksheet, a plain SQLite database or a Paradox table. The export windows turn
// what is on the screen into fields and rows and call ExportTable; everything
// below it is plain C++ without widgets, so tests call it directly.
//
// Rules every family keeps:
// 1. The target is never overwritten: an existing name fails with "表已存在!".
// 2. The file is written into a hidden temporary file beside the target and
//    renamed to the target only when complete, and only while the name is still
//    free (an atomic no-replace rename). A failure at any point removes the
//    temporary file: the folder is left as it was.
// 3. Every row is a whole row: exactly one cell text per field. A row of another
//    length is a programming error and fails the export.
// 4. Each cell text is converted by its field's type (CellValue); a text that
//    cannot be converted fails with the engine's conversion message.
// 5. The families that store bytes (text, dBASE, Lotus, Paradox) store code
//    page 936 (GBK); a character that page lacks ends the export with a message
//    naming the row and the field.
// 6. Table and sheet names come from the target's base name ("X.xlsx" gives "X").
//
// Example:
//   auto r = ExportTable(Format::Excel, "/tmp/库存.xlsx",
//                        {{"编号", FieldType::Text, 20}, {"数量", FieldType::Double, 8}},
//                        RowsOf({{"0101001", "12.5"}}));
//   r.ok == true; the sheet "库存" holds the text "0101001" and the number 12.5.

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <optional>

namespace qz::exportfile {

// One writer per family. The output kinds the export window lists map onto these
// (FormatOfKind): the three dBASE and four FoxPro kinds write one dBASE III file,
// the three Lotus kinds one WK1 worksheet, the four Excel kinds one .xlsx workbook.
enum class Format { Text, Access, DBase, Excel, Lotus, Paradox };

// The field types of the field editor, by the engine's type numbers.
enum class FieldType : qint16 {
    Boolean = 1,   // 是否型
    Integer = 3,   // 整数型: 16 bits
    Long = 4,      // 长整型: 32 bits
    Currency = 5,  // 货贝型: four decimal places
    Single = 6,    // 单精度型
    Double = 7,    // 双精度型
    DateTime = 8,  // 日期时间型
    Text = 10,     // 文本型
};

// A field type from its number; numbers outside the eight types store the text
// unchanged, as a text field.
FieldType FieldTypeFromNumber(int number);

struct ExportField
{
    QString name;
    FieldType type = FieldType::Text;
    int length = 100; // text fields: at most this many characters (1..255)
};

// The rows to write, read once in order. rowCount is known beforehand so that a
// progress bar can show the share done and a format with a row limit can refuse
// before anything is written.
struct RowSource
{
    qint64 rowCount = 0;
    std::function<QStringList(qint64 index)> row; // index from 0
};

// A row source over rows held in memory (the list is shared, not copied).
RowSource RowsOf(const QList<QStringList> &rows);

// Called now and then while rows are written, and once at the end (done == total).
using ProgressCallback = std::function<void(qint64 done, qint64 total)>;

struct ExportResult
{
    bool ok = false;
    QString message;     // empty on success
    int errorNumber = 0; // the engine's number where the system has one (3010, 3125, 3163, 3421, 6), else 0
    qint64 row = 0;      // data row (from 1) that failed, 0 when none
    int field = -1;      // field (from 0) that failed, -1 when none
};

ExportResult ExportTable(Format format, const QString &path, const QList<ExportField> &fields,
                         const RowSource &rows, const ProgressCallback &progress = {});

// The output kinds of the export window, in list order: the list text (also what
// the window shows), the family that writes it and the save dialog's own filter part.
struct ExportKind
{
    QString listText;
    Format format;
    QString filter;
};
const QList<ExportKind> &ExportKinds();
std::optional<Format> FormatOfKind(const QString &listText);

// The extension, without the dot, a file of the family gets when its name was typed without one.
QString FileExtension(Format format);

// The name a file may take from a proposed title (a document number, a list's
// caption): "/" and the other characters a file name cannot hold become "_";
// an empty title gives "未命名".
QString ProposedFileName(const QString &title);

// The name of the table, sheet or database object the family writes for a target
// path: its base name ("RK2006.xlsx" gives "RK2006", "a.b.db" gives "a.b").
QString TableNameFor(const QString &path);

} // namespace qz::exportfile
