/*
 * Carries one export from the field checks to the finished file, and answers the export window's
 * questions about kinds, extensions and names. ExportTable picks the writer for the format, lets
 * it refuse the job, creates the hidden target, then converts each row and hands it to the writer.
 * Only after the writer has finished is the target committed. The steps report failure by
 * throwing, and ExportTable turns what it catches into an ExportResult, so the order of its local
 * objects decides how a failed export is cleaned up.
 */
#include "exportfile.h"

#include "cellvalue.h"
#include "hiddentarget.h"
#include "tablewriter.h"

#include "platform/runtime/overflowerror.h"

#include <QFileInfo>
#include <QSet>

#include <exception>

namespace qz::exportfile {

namespace {

constexpr int BadName = 3125;
constexpr qint64 ProgressStep = 500;

// The engine's rules for a field name: 1 to 64 characters, no leading blank, no
// control character and none of . ! ` [ ].
bool NameIsValid(const QString &name)
{
    // The empty test comes first because at(0) needs a character. size() counts UTF-16 units, so a
    // character outside the basic plane uses two of the 64.
    if (name.isEmpty() || name.size() > 64 || name.at(0).isSpace())
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c == u'.' || c == u'!' || c == u'`' || c == u'[' || c == u']')
            return false;
    }
    return true;
}

void CheckFields(const QList<ExportField> &fields)
{
    if (fields.isEmpty())
        throw ExportFailure{QStringLiteral("无内容字段(无列名)")};
    QSet<QString> seen;
    for (int k = 0; k < fields.size(); ++k) {
        const ExportField &f = fields.at(k);
        // Names that differ only in case count as duplicates: after "Code", a field "CODE" is
        // refused, and the failure carries the index of the second one.
        const QString key = f.name.toCaseFolded();
        if (!NameIsValid(f.name) || seen.contains(key))
            throw ExportFailure{EngineMessage(BadName), BadName, 0, k};
        seen.insert(key);
        if (f.type == FieldType::Text && (f.length < 1 || f.length > 255))
            throw ExportFailure{QStringLiteral("字段“%1”的长度必须在 1 至 255 之间!").arg(f.name), 0, 0, k};
    }
}

std::unique_ptr<TableWriter> MakeWriter(Format format)
{
    switch (format) {
    case Format::Text: return MakeTextWriter();
    case Format::Access: return MakeSqliteWriter();
    case Format::DBase: return MakeDBaseWriter();
    case Format::Excel: return MakeExcelWriter();
    case Format::Lotus: return MakeLotusWriter();
    case Format::Paradox: return MakeParadoxWriter();
    }
    return nullptr;
}

QString TempSuffix(Format format)
{
    // shapelib puts ".dbf" on whatever name it is given; let it find one there.
    return format == Format::DBase ? QStringLiteral(".dbf") : QStringLiteral(".tmp");
}

// Leaves ok at its default of false and copies the position, so the caller can point at the
// failing cell.
ExportResult Failed(const ExportFailure &f)
{
    ExportResult r;
    r.message = f.message;
    r.errorNumber = f.number;
    r.row = f.row;
    r.field = f.field;
    return r;
}

} // namespace

RowSource RowsOf(const QList<QStringList> &rows)
{
    // The lambda holds its own copy of the list, so the source stays usable after the caller's
    // list is gone. at() needs an index from 0 to rowCount - 1.
    return RowSource{rows.size(), [rows](qint64 index) { return rows.at(index); }};
}

ExportResult ExportTable(Format format, const QString &path, const QList<ExportField> &fields,
                         const RowSource &rows, const ProgressCallback &progress)
{
    try {
        // Declared first and so destroyed last: the guard below keeps a bare pointer to the writer
        // and may still call it while the stack unwinds.
        std::unique_ptr<TableWriter> writer;
        CheckFields(fields);
        writer = MakeWriter(format);
        // Field and row limits are tested before the target is created, so a refused export has
        // not touched the folder.
        writer->check(fields, rows.rowCount);

        HiddenTarget target(path, TempSuffix(format));
        if (!target.create())
            throw ExportFailure{target.errorText(), target.errorNumber()};

        // Declared after the target, so that a failed writer lets go of the
        // temporary file before the target removes it.
        struct AbandonOnFailure
        {
            TableWriter *writer;
            bool armed = true;
            ~AbandonOnFailure()
            {
                if (armed)
                    writer->abandon();
            }
        } guard{writer.get()};
        writer->open(target.tempPath(), TableNameFor(path), fields);

        // One buffer serves all rows. Each slot is assigned again before writeRow sees it, so no
        // value of the previous row remains.
        QList<CellValue> values(fields.size());
        for (qint64 i = 0; i < rows.rowCount; ++i) {
            const QStringList row = rows.row(i);
            // Must precede the cell loop, which reads row.at(k) for each field and would run past
            // the end of a short row.
            if (row.size() != fields.size())
                throw ExportFailure{QStringLiteral("第%1行有%2个数据，与%3个字段不符。")
                                        .arg(i + 1)
                                        .arg(row.size())
                                        .arg(fields.size()),
                                    0, i + 1};
            for (int k = 0; k < fields.size(); ++k) {
                try {
                    // A ConversionError knows only its number, so the position is added here:
                    // "abc" in the 整数型 first field of the second row fails with number 3421, row
                    // 2, field 0.
                    values[k] = ConvertCell(fields.at(k), row.at(k));
                } catch (const ConversionError &e) {
                    throw ExportFailure{EngineMessage(e.number), e.number, i + 1, k};
                }
            }
            writer->writeRow(values, i + 1);
            // With 1200 rows the callback gets 500 and 1000 here and 1200 after the commit. With
            // exactly 1000 rows it gets 1000 twice, and with no rows a single call with a total of
            // 0, so a callback must not divide by the total unchecked.
            if (progress && (i + 1) % ProgressStep == 0)
                progress(i + 1, rows.rowCount);
        }
        // Disarmed first, so that a throw from finish() does not make the guard call abandon() on
        // a writer that is already closing. finish() has to precede commit(), since closing still
        // writes data: libxlsxwriter puts the workbook together only then.
        guard.armed = false;
        writer->finish();
        if (!target.commit())
            throw ExportFailure{target.errorText(), target.errorNumber()};
        if (progress)
            progress(rows.rowCount, rows.rowCount);
        ExportResult done;
        done.ok = true;
        return done;
    } catch (const ExportFailure &f) {
        return Failed(f);
    } catch (const rt::OverflowError &e) {
        return Failed(ExportFailure{e.text(), e.number()});
    } catch (const std::exception &e) {
        // Also takes the runtime_error of a GbkCodec that finds no converter, which is why the
        // writer is made inside the try block.
        return Failed(ExportFailure{QString::fromLocal8Bit(e.what())});
    }
}

const QList<ExportKind> &ExportKinds()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The first letter of each list text must lead FormatOfKind to the same format as
    // given here.
    static const QList<ExportKind> kinds = [] {
        const QString text = QStringLiteral("文本文件 *.txt|*.txt");
        const QString access = QStringLiteral("数据库文件 *.db|*.db");
        const QString dbf = QStringLiteral("*.dbf|*.dbf");
        const QString excel = QStringLiteral("Excel 文件 *.xlsx|*.xlsx");
        const QString lotus = QStringLiteral("Lotus WK1|*.WK1");
        const QString paradox = QStringLiteral("Paradox *.DB|*.db");
        return QList<ExportKind>{
            {QStringLiteral("Text;"), Format::Text, text},
            {QStringLiteral("Access"), Format::Access, access},
            {QStringLiteral("dBASE III;"), Format::DBase, dbf},
            {QStringLiteral("dBASE IV;"), Format::DBase, dbf},
            {QStringLiteral("dBASE 5.0;"), Format::DBase, dbf},
            {QStringLiteral("Excel 3.0;"), Format::Excel, excel},
            {QStringLiteral("Excel 4.0;"), Format::Excel, excel},
            {QStringLiteral("Excel 5.0;"), Format::Excel, excel},
            {QStringLiteral("Excel 8.0;"), Format::Excel, excel},
            {QStringLiteral("FoxPro 2.0;"), Format::DBase, dbf},
            {QStringLiteral("FoxPro 2.5;"), Format::DBase, dbf},
            {QStringLiteral("FoxPro 2.6;"), Format::DBase, dbf},
            {QStringLiteral("FoxPro 3.0;"), Format::DBase, dbf},
            {QStringLiteral("Lotus WK1;"), Format::Lotus, lotus},
            {QStringLiteral("Lotus WK3;"), Format::Lotus, lotus},
            {QStringLiteral("Lotus WK4;"), Format::Lotus, lotus},
            {QStringLiteral("Paradox 3.x;"), Format::Paradox, paradox},
            {QStringLiteral("Paradox 4.x;"), Format::Paradox, paradox},
            {QStringLiteral("Paradox 5.x;"), Format::Paradox, paradox},
        };
    }();
    return kinds;
}

std::optional<Format> FormatOfKind(const QString &listText)
{
    if (listText.isEmpty())
        return std::nullopt;
    // The first letter chooses, upper and lower case distinct.
    switch (listText.at(0).unicode()) {
    case u'T': return Format::Text;
    case u'A': return Format::Access;
    // "dBASE IV;" and "FoxPro 2.5;" both end here, while a text starting with a capital D matches
    // no case and gives nullopt.
    case u'd':
    case u'F': return Format::DBase;
    case u'E': return Format::Excel;
    case u'L': return Format::Lotus;
    case u'P': return Format::Paradox;
    default: return std::nullopt;
    }
}

QString FileExtension(Format format)
{
    // Access and Paradox share "db", so the format cannot be told from the extension.
    switch (format) {
    case Format::Text: return QStringLiteral("txt");
    case Format::Access: return QStringLiteral("db");
    case Format::DBase: return QStringLiteral("dbf");
    case Format::Excel: return QStringLiteral("xlsx");
    case Format::Lotus: return QStringLiteral("WK1");
    case Format::Paradox: return QStringLiteral("db");
    }
    return QString();
}

QString ProposedFileName(const QString &title)
{
    QString name = title;
    // Replacing comes before trimming, so a leading tab becomes "_" and stays, while blanks at the
    // ends go: a tab followed by "RK/1 " gives "_RK_1".
    for (QChar &c : name) {
        if (c.unicode() < 0x20 || QStringView(u"/\\:*?\"<>|").contains(c))
            c = u'_';
    }
    name = name.trimmed();
    return name.isEmpty() ? QStringLiteral("未命名") : name;
}

QString TableNameFor(const QString &path)
{
    const QString base = QFileInfo(path).completeBaseName();
    // A name such as ".xlsx" has nothing before its last dot and takes the fallback.
    return base.isEmpty() ? QStringLiteral("未命名") : base;
}

} // namespace qz::exportfile
