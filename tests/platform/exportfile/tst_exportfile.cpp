// What every family shares: refusals before anything is written, a failure
// mid-way that leaves the folder as it was, the existing target kept, the code
// page refusal naming row and field, the cell conversions, and the kinds table.

#include "exportreadback.h"

#include "platform/exportfile/cellvalue.h"
#include "platform/exportfile/tablewriter.h"

#include <QStringDecoder>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace qz::exportfile;
using namespace exporttest;

// QTest::addColumn and QFETCH pass values through QMetaType, so the enum is declared to it before
// a test takes a Format as a column.
Q_DECLARE_METATYPE(qz::exportfile::Format)

namespace {

// Expected for empty, repeated, over-long and wrongly spelled names alike, so the field index
// beside it is what tells which name was refused.
const QString BadName = QStringLiteral("数据名称错误!");
// Goes with error number 3421, as TooLong below goes with 3163.
const QString BadConversion = QStringLiteral("数据类型转换错误,请设置正确的数据类型!");
const QString TooLong =
    QStringLiteral("字段太小而不能接受试图添加的数据量。请试着插入或粘贴较少的数据,或改变字段长度。");

// Gives a test six rows, one per format, with the file name to export to. Access and Paradox both
// use t.db, so the extension cannot tell them apart and the Format passed to ExportTable has to.
void AddFormats()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<QString>("file");
    QTest::newRow("Text") << Format::Text << "t.txt";
    QTest::newRow("Access") << Format::Access << "t.db";
    QTest::newRow("dBASE") << Format::DBase << "t.dbf";
    QTest::newRow("Excel") << Format::Excel << "t.xlsx";
    QTest::newRow("Lotus") << Format::Lotus << "t.WK1";
    QTest::newRow("Paradox") << Format::Paradox << "t.db";
}

// Many rows with a bad cell near the end, so the failure comes after the writer
// has put real data into its file.
RowSource RowsFailingAt(qint64 badRow)
{
    // badRow counts from 1 and i from 0: RowsFailingAt(3000) offers 3010 rows and puts "abc" at i
    // = 2999. Ten good rows follow it, so the bad cell is not also the end of the data.
    return RowSource{badRow + 10, [badRow](qint64 i) {
                         return QStringList{QStringLiteral("药品%1").arg(i), i + 1 == badRow ? "abc" : "7"};
                     }};
}

} // namespace

// Drives ExportTable through its refusals and failures, then checks both the ExportResult and the
// files that remain. The slots that export work in temporary folders of their own, and where a
// refusal is expected they compare the complete FolderEntries list, so a file left under an
// unexpected name fails as well as a missing one. A slot ending in _data supplies the rows for the
// slot named without that ending, which QtTest runs once per row. Conversions, shortened names,
// kinds and proposed names are checked by calling their functions directly, with no file involved.
class TestExportFile : public QObject
{
    Q_OBJECT

private slots:
    void failureLeavesNothing_data() { AddFormats(); }

    void failureLeavesNothing()
    {
        QFETCH(Format, format);
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QList<ExportField> fields{{"名称", FieldType::Text, 20}, {"数量", FieldType::Integer, 100}};
        const ExportResult r = ExportTable(format, dir.filePath(file), fields, RowsFailingAt(3000));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, BadConversion);
        QCOMPARE(r.errorNumber, 3421);
        // Rows are reported from 1 and fields from 0: the bad cell at i = 2999 is row 3000, and
        // 数量, the second field, is 1.
        QCOMPARE(r.row, 3000);
        QCOMPARE(r.field, 1);
        QCOMPARE(FolderEntries(dir.path()), QStringList());
        // Nothing held open either: the same export with good rows goes through.
        const ExportResult again = ExportTable(format, dir.filePath(file), fields, RowsOf({{"甲", "1"}}));
        QVERIFY2(again.ok, qPrintable(again.message));
        // Only the finished export may remain, with nothing beside it from the failed attempt or
        // from this one.
        QCOMPARE(FolderEntries(dir.path()), QStringList{file});
    }

    // An export is an ordinary new file of the user's: the mode the umask gives, not owner-only.
    void permissionsFollowUmask_data() { AddFormats(); }

    void permissionsFollowUmask()
    {
        QFETCH(Format, format);
        QFETCH(QString, file);
        // A new file gets 0666 with the mask's bits taken out: 022 gives 0644, 002 gives 0664 and
        // 077 gives 0600.
        const struct {
            mode_t mask;
            QFile::Permissions expected;
        } cases[] = {
            {022, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther},
            {002, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther},
            {077, QFile::ReadOwner | QFile::WriteOwner},
        };
        for (const auto& c : cases) {
            QTemporaryDir dir;
            // The umask belongs to the whole process, so it is changed only around the export and
            // put back before the checks. A failing check returns from the slot at once, and later
            // tests would otherwise run with the changed mask.
            const mode_t before = ::umask(c.mask);
            const ExportResult r = ExportTable(format, dir.filePath(file), {{"名称", FieldType::Text, 20}},
                                               RowsOf({{"甲"}}));
            ::umask(before);
            QVERIFY2(r.ok, qPrintable(r.message));
            // On Unix, QFile::permissions also reports what the current user may do, in separate
            // User bits. The expected values name only owner, group and other, so those bits are
            // masked off.
            const QFile::Permissions user = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
            QCOMPARE(QFile::permissions(dir.filePath(file)) & ~user, c.expected);
        }
    }

    void existingTargetKept_data() { AddFormats(); }

    void existingTargetKept()
    {
        QFETCH(Format, format);
        QFETCH(QString, file);
        QTemporaryDir dir;
        QFile old(dir.filePath(file));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Known contents, so that truncating or replacing the file shows up when it is read again
        // below.
        old.write("old contents");
        old.close();
        const ExportResult r = ExportTable(format, dir.filePath(file), ColumnFields(1), RowsOf(ColumnRows(1)));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QString("表已存在!"));
        QCOMPARE(r.errorNumber, 3010);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old contents"));
        QCOMPARE(FolderEntries(dir.path()), QStringList{file});
    }

    // The name is taken while the rows are written: the finished file is not
    // renamed over it.
    void targetTakenWhileWriting_data() { AddFormats(); }

    void targetTakenWhileWriting()
    {
        QFETCH(Format, format);
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QString target = dir.filePath(file);
        // The target appears when the second row is asked for, so a check made before any row is
        // fetched finds the name free. The refusal therefore has to come from the step that puts
        // the finished file in place.
        RowSource rows{2, [target](qint64 i) {
                           if (i == 1) {
                               QFile other(target);
                               if (other.open(QIODevice::WriteOnly))
                                   other.write("someone else's");
                           }
                           return QStringList{"x"};
                       }};
        const ExportResult r = ExportTable(format, target, ColumnFields(1), rows);
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QString("表已存在!"));
        QFile other(target);
        QVERIFY(other.open(QIODevice::ReadOnly));
        // The other file's bytes are intact, and the folder check that follows shows the export
        // removed whatever it had written itself.
        QCOMPARE(other.readAll(), QByteArray("someone else's"));
        QCOMPARE(FolderEntries(dir.path()), QStringList{file});
    }

    // Families that store code page 936 refuse a character it lacks, naming the
    // row and the field; Excel and the SQLite file keep it.
    void refusedCharacter_data()
    {
        AddFormats();
    }

    void refusedCharacter()
    {
        QFETCH(Format, format);
        QFETCH(QString, file);
        QTemporaryDir dir;
        const QList<ExportField> fields{{"编号", FieldType::Text, 20}, {"名称", FieldType::Text, 20}};
        // The first row is acceptable to every family, so the bad character is met only after a
        // good row, and the reported row has to be 2.
        const QList<QStringList> rows{{"01", "阿司匹林"}, {"02", "维C😀片"}};
        const ExportResult r = ExportTable(format, dir.filePath(file), fields, RowsOf(rows));
        // For these two a successful export is the whole check; the assertions below describe the
        // refusing families.
        if (format == Format::Excel || format == Format::Access) {
            QVERIFY2(r.ok, qPrintable(r.message));
            return;
        }
        QVERIFY(!r.ok);
        // A QString holds 😀 as two UTF-16 units, and the message has to show the pair whole rather
        // than one half of it.
        QCOMPARE(r.message, QString("第2行“名称”字段中的字符“😀”不能以中文代码页(936)保存，导出已停止。"));
        QCOMPARE(r.row, 2);
        QCOMPARE(r.field, 1);
        QCOMPARE(FolderEntries(dir.path()), QStringList());
    }

    void refusedFieldName_data() { AddFormats(); }

    void refusedFieldName()
    {
        QFETCH(Format, format);
        QFETCH(QString, file);
        QTemporaryDir dir;
        const ExportResult r =
            ExportTable(format, dir.filePath(file), {{"名称😀", FieldType::Text, 20}}, RowsOf({{"x"}}));
        // One comparison covers both outcomes: ok must be true for Excel and Access and false for
        // the other four.
        QCOMPARE(r.ok, format == Format::Excel || format == Format::Access);
        if (!r.ok) {
            QCOMPARE(r.message, QString("字段名“名称😀”中的字符“😀”不能以中文代码页(936)保存，导出已停止。"));
            QCOMPARE(FolderEntries(dir.path()), QStringList());
        }
    }

    // Refused before any file is made, in every family.
    void refusedFields_data()
    {
        QTest::addColumn<QList<ExportField>>("fields");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        // A valid field placed ahead of the bad one moves the expected index to 1, so a refusal
        // that always reported 0 would fail.
        const ExportField ok{"编号", FieldType::Text, 10};
        // With no field to point at, the index is -1.
        QTest::newRow("no fields") << QList<ExportField>{} << "无内容字段(无列名)" << -1;
        QTest::newRow("empty name") << QList<ExportField>{ok, {"", FieldType::Text, 10}} << BadName << 1;
        // The two types differ, so it is the name alone that makes the fields clash.
        QTest::newRow("repeated name") << QList<ExportField>{ok, {"编号", FieldType::Long, 10}} << BadName << 1;
        QTest::newRow("repeated in other case")
            << QList<ExportField>{{"Code", FieldType::Text, 10}, {"CODE", FieldType::Text, 10}} << BadName << 1;
        QTest::newRow("leading blank") << QList<ExportField>{{" 编号", FieldType::Text, 10}} << BadName << 0;
        QTest::newRow("point") << QList<ExportField>{{"单价.元", FieldType::Text, 10}} << BadName << 0;
        QTest::newRow("bracket") << QList<ExportField>{{"[数量]", FieldType::Text, 10}} << BadName << 0;
        QTest::newRow("65 characters") << QList<ExportField>{{QString(65, 'a'), FieldType::Text, 10}} << BadName << 0;
        // 0 and 256 lie just outside the range of 1 to 255 that the message states.
        QTest::newRow("length 0") << QList<ExportField>{{"名称", FieldType::Text, 0}}
                                  << "字段“名称”的长度必须在 1 至 255 之间!" << 0;
        QTest::newRow("length 256") << QList<ExportField>{ok, {"名称", FieldType::Text, 256}}
                                    << "字段“名称”的长度必须在 1 至 255 之间!" << 1;
    }

    void refusedFields()
    {
        QFETCH(QList<ExportField>, fields);
        QFETCH(QString, message);
        QFETCH(int, field);
        // The same message and field index must come back from all six formats, so they are looped
        // over here instead of being a column of the data.
        for (Format format : {Format::Text, Format::Access, Format::DBase, Format::Excel, Format::Lotus,
                              Format::Paradox}) {
            QTemporaryDir dir;
            // As many cells as there are fields, so the shape of the row cannot be the reason for
            // the refusal; with no fields the row is empty too.
            QStringList row(fields.size(), "1");
            const ExportResult r = ExportTable(format, dir.filePath("x"), fields, RowsOf({row}));
            QVERIFY(!r.ok);
            QCOMPARE(r.message, message);
            QCOMPARE(r.field, field);
            QCOMPARE(FolderEntries(dir.path()), QStringList());
        }
    }

    // A row is written whole or not at all: a short or long row is refused.
    void partialRow()
    {
        QTemporaryDir dir;
        // The first row is complete and the second has one cell for two fields; the message below
        // gives the row number and both counts.
        const ExportResult r = ExportTable(Format::Text, dir.filePath("x.txt"), ColumnFields(2),
                                           RowsOf({{"a", "b"}, {"c"}}));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QString("第2行有1个数据，与2个字段不符。"));
        QCOMPARE(FolderEntries(dir.path()), QStringList());
    }

    void textTooLong_data()
    {
        AddFormats();
    }

    void textTooLong()
    {
        QFETCH(Format, format);
        QFETCH(QString, file);
        QTemporaryDir dir;
        // Five characters (nine GBK bytes) fit a field of length 9 everywhere;
        // a field of length 4 refuses them.
        const QList<ExportField> fields{{"名称", FieldType::Text, 9}};
        QVERIFY(ExportTable(format, dir.filePath("ok-" + file), fields, RowsOf({{"维生素C片"}})).ok);
        // Length 4 is too small whether characters (5) or GBK bytes (9) are counted, so the
        // families need not agree on the unit to refuse it.
        const ExportResult r = ExportTable(format, dir.filePath(file), {{"名称", FieldType::Text, 4}},
                                           RowsOf({{"维生素C片"}}));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, TooLong);
        QCOMPARE(r.errorNumber, 3163);
        // The accepted file stays, and the refused export adds nothing beside it.
        QCOMPARE(FolderEntries(dir.path()), QStringList{"ok-" + file});
    }

    void lotusLimits_data()
    {
        QTest::addColumn<qint64>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("ok");
        // The heading takes one of the sheet's 8192 rows: 8191 data rows and the heading fill it
        // exactly, while 8192 would need 8193.
        QTest::newRow("8191 rows") << qint64(8191) << 1 << true;
        QTest::newRow("8192 rows") << qint64(8192) << 1 << false;
        QTest::newRow("256 columns") << qint64(1) << 256 << true;
        QTest::newRow("257 columns") << qint64(1) << 257 << false;
    }

    void lotusLimits()
    {
        QFETCH(qint64, rows);
        QFETCH(int, columns);
        QFETCH(bool, ok);
        QTemporaryDir dir;
        QList<ExportField> fields;
        for (int c = 0; c < columns; ++c)
            fields.append({QString("c%1").arg(c), FieldType::Text, 10});
        // Rows are made as they are asked for, so the 8191-row case needs no list in memory.
        const RowSource source{rows, [columns](qint64) { return QStringList(columns, "x"); }};
        const ExportResult r = ExportTable(Format::Lotus, dir.filePath("w.WK1"), fields, source);
        QCOMPARE(r.ok, ok);
        if (!ok) {
            // Only the start of the message is fixed here; what follows the limits is left open.
            QVERIFY(r.message.startsWith("Lotus WK1 工作表最多 8192 行、256 列"));
            QCOMPARE(FolderEntries(dir.path()), QStringList());
        }
    }

    void progress()
    {
        QTemporaryDir dir;
        QList<qint64> seen;
        const RowSource rows{1200, [](qint64 i) { return QStringList{QString::number(i)}; }};
        const ExportResult r = ExportTable(Format::Text, dir.filePath("p.txt"), ColumnFields(1), rows,
                                           [&](qint64 done, qint64 total) {
                                               // A failing QCOMPARE returns from this lambda only,
                                               // so the export runs on, but the test is still
                                               // recorded as failed.
                                               QCOMPARE(total, 1200);
                                               seen << done;
                                           });
        QVERIFY(r.ok);
        // Reports come after every 500 rows and once more at the end: 1200 rows give 500, 1000 and
        // then 1200.
        QCOMPARE(seen, (QList<qint64>{500, 1000, 1200}));
    }

    void convert_data()
    {
        // Numbers for FieldTypeFromNumber. Going by the rows below, 1 is Boolean, 3 Integer, 4
        // Long, 5 Currency, 6 Single, 8 a date and 10 text, while 12 is unknown and treated as
        // text.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("value"); // or the error number after "!"
        // A half goes to the even neighbour: 2.5 goes down to 2 and 3.5 up to 4.
        QTest::newRow("integer half to even") << 3 << "2.5" << "2";
        QTest::newRow("integer half up to even") << 3 << "3.5" << "4";
        QTest::newRow("integer blanks around") << 3 << " 12 " << "12";
        QTest::newRow("integer text") << 3 << "abc" << "!3421";
        QTest::newRow("integer empty") << 3 << "" << "!3421";
        QTest::newRow("integer trailing unit") << 3 << "12盒" << "!3421";
        // One past the largest 16-bit value, 32767; overflow gives error 6, not the 3421 of
        // unreadable text.
        QTest::newRow("integer beyond 16 bits") << 3 << "32768" << "!6";
        // Long is more lenient than Integer: it takes the number at the start and drops the rest,
        // and it turns empty text into 0, where Integer refuses both.
        QTest::newRow("long leading number") << 4 << "12.5kg" << "12";
        QTest::newRow("long empty") << 4 << "" << "0";
        QTest::newRow("long beyond 32 bits") << 4 << "2147483648" << "!6";
        // 0.1 held as a float and widened to double would print as 0.100000001490116 with the 15
        // digits convert() uses, so the cell must carry the short decimal value.
        QTest::newRow("single shortest") << 6 << "0.1" << "0.1";
        // The largest float is about 3.4e38.
        QTest::newRow("single beyond range") << 6 << "1e39" << "!6";
        QTest::newRow("currency four places") << 5 << "0.00015" << "0.0002";
        QTest::newRow("boolean yes") << 1 << "是" << "true";
        QTest::newRow("boolean number") << 1 << "-1" << "true";
        // An empty Boolean becomes a Null cell, which convert() shows as an empty string; an empty
        // date further down is an error instead.
        QTest::newRow("boolean empty") << 1 << "" << "";
        QTest::newRow("boolean text") << 1 << "maybe" << "!3421";
        QTest::newRow("date") << 8 << "2026-3-9" << "2026-03-09";
        QTest::newRow("date with time") << 8 << "2026-03-09 8:05" << "2026-03-09 08:05:00";
        QTest::newRow("date 年月日") << 8 << "2026年3月9日" << "2026-03-09";
        QTest::newRow("date that is none") << 8 << "2026-02-30" << "!3421";
        QTest::newRow("date empty") << 8 << "" << "!3421";
        QTest::newRow("date text") << 8 << "abc" << "!3421";
        QTest::newRow("date bad time") << 8 << "2026-03-09 25:00" << "!3421";
        // Five characters fit a length of 5 although they take ten bytes in GBK, so ConvertCell
        // counts characters.
        QTest::newRow("text at its length") << 10 << "一二三四五" << "一二三四五";
        QTest::newRow("text beyond its length") << 10 << "一二三四五六" << "!3163";
        // Five emoji are ten UTF-16 units and still fit a length of 5.
        QTest::newRow("text pair counts once") << 10 << "😀😀😀😀😀" << "😀😀😀😀😀";
        QTest::newRow("unknown type is text") << 12 << "abc" << "abc";
    }

    void convert()
    {
        QFETCH(int, type);
        QFETCH(QString, text);
        QFETCH(QString, value);
        // The length of 5 matters to the text rows, which sit at it or one beyond it.
        const ExportField field{"f", FieldTypeFromNumber(type), 5};
        QString got;
        try {
            const CellValue v = ConvertCell(field, text);
            switch (v.kind) {
            // Leaves got empty, the value expected for a Null cell.
            case CellValue::Kind::Null: break;
            case CellValue::Kind::Text: got = v.text; break;
            case CellValue::Kind::Integer: got = QString::number(v.integer); break;
            case CellValue::Kind::Number: got = QString::number(v.number, 'g', 15); break;
            case CellValue::Kind::Boolean: got = v.boolean ? "true" : "false"; break;
            case CellValue::Kind::DateTime:
                // The time is added only when the cell has one, so a plain date must not come back
                // with 00:00:00.
                got = v.date.toString("yyyy-MM-dd") + (v.hasTime() ? v.time.toString(" HH:mm:ss") : QString());
                break;
            }
        } catch (const ConversionError &e) {
            // Errors are put in the same column as values, with "!" in front: error 3421 becomes
            // "!3421".
            got = "!" + QString::number(e.number);
        }
        QCOMPARE(got, value);
    }

    // Names cut to the family's byte limit on a character, then made unique.
    void shortNames()
    {
        const QList<ExportField> fields{{"药品名称规格型号"}, {"药品名称规格"}, {"ABCDEFGHIJK"}, {"abcdefghijZ"},
                                        {"药品名称规格甲"}};
        QStringList names;
        for (const QByteArray &n : ShortFieldNames(fields, 10))
            names << QStringDecoder("GB18030")(n);
        // The limit is 10 bytes, or five Chinese characters. 药品名称规格 is cut to 药品名称规, which is
        // taken, so it gives up a character for a number and becomes 药品名称1; the last name becomes
        // 药品名称2. abcdefghijZ clashes with ABCDEFGHIJ because case is ignored, and ends as
        // abcdefghi1.
        QCOMPARE(names, (QStringList{"药品名称规", "药品名称1", "ABCDEFGHIJ", "abcdefghi1", "药品名称2"}));
    }

    void kinds()
    {
        // The size and the entries at fixed positions are pinned, so adding, removing or moving a
        // kind shows up here.
        QCOMPARE(ExportKinds().size(), 19);
        QCOMPARE(ExportKinds().at(1).listText, QString("Access"));
        QCOMPARE(ExportKinds().at(1).filter, QString("数据库文件 *.db|*.db"));
        QCOMPARE(ExportKinds().at(8).filter, QString("Excel 文件 *.xlsx|*.xlsx"));
        QCOMPARE(ExportKinds().at(14).filter, QString("Lotus WK1|*.WK1"));
        // Looking up a kind by its list text must lead back to its own format, so two kinds with
        // the same text could not have different formats.
        for (const ExportKind &k : ExportKinds())
            QCOMPARE(FormatOfKind(k.listText), std::optional<Format>(k.format));
        QCOMPARE(FormatOfKind("excel 8.0;"), std::nullopt); // the letter's case counts
        QCOMPARE(FormatOfKind(""), std::nullopt);
    }

    void names_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("table");
        QTest::newRow("document number") << "RK20060101" << "RK20060101" << "RK20060101";
        QTest::newRow("slash") << "库存/2024" << "库存_2024" << "库存_2024";
        QTest::newRow("empty") << "" << "未命名" << "未命名";
        QTest::newRow("blanks") << "  " << "未命名" << "未命名";
    }

    void names()
    {
        QFETCH(QString, title);
        QFETCH(QString, file);
        QFETCH(QString, table);
        QCOMPARE(ProposedFileName(title), file);
        // The proposed name goes through a path and back: the folder and .xlsx are taken off and
        // the table name remains.
        QCOMPARE(TableNameFor("/d/" + ProposedFileName(title) + ".xlsx"), table);
        // Only the last extension is removed, so a point inside the name survives; a name without
        // one is kept whole.
        QCOMPARE(TableNameFor("/d/RK.2024.xlsx"), QString("RK.2024"));
        QCOMPARE(TableNameFor("/d/RK"), QString("RK"));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestExportFile)
#include "tst_exportfile.moc"
