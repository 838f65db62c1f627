// dBASE tables read back by dbfread (types, widths, the code page byte, every
// value) and by LibreOffice's dBASE reader (converted to CSV in one start).

#include "exportreadback.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace qz::exportfile;
using namespace exporttest;

namespace {

// The file's version and language driver bytes, its fields and its records,
// values as dbfread types them (dates in ISO form), texts decoded by the code
// page the file names.
const char *DbfScript = R"(
import dbfread, json, sys
raw = open(sys.argv[1], 'rb').read(32)
t = dbfread.DBF(sys.argv[1], char_decode_errors='strict')
def v(x):
    if x is None: return None
    if hasattr(x, 'isoformat'): return x.isoformat()
    if isinstance(x, bool): return 'true' if x else 'false'
    return str(x)
print(json.dumps({'version': raw[0], 'ldid': raw[29], 'encoding': t.encoding,
    'fields': [[f.name, f.type, f.length, f.decimal_count] for f in t.fields],
    'records': [[v(x) for x in r.values()] for r in t]}))
)";

} // namespace

// initTestCase() writes all the tables and converts them to CSV, so the tests only read. dbf() and
// records() give dbfread's view of a table, and the CSV files under m_csv give LibreOffice's view
// of the same one.
class TestExportDBase : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_csv;

    // Takes the table's name without its extension and runs dbfread on each call. A failed run
    // gives an empty object, which has no fields or records to match.
    QJsonObject dbf(const QString &base) const
    {
        bool ok = false;
        const QByteArray out = RunPython(DbfScript, {m_dir.filePath(base + ".dbf")}, &ok);
        return ok ? QJsonDocument::fromJson(out).object() : QJsonObject();
    }

    // Flattens the records to plain texts in field order. A null from dbfread, such as an empty
    // logical field, becomes an empty string, which SameValue() accepts for an empty Boolean.
    static QList<QStringList> records(const QJsonObject &o)
    {
        QList<QStringList> rows;
        for (const QJsonValue &r : o["records"].toArray()) {
            QStringList row;
            for (const QJsonValue &c : r.toArray())
                row << (c.isNull() ? QString() : c.toString());
            rows << row;
        }
        return rows;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_csv = m_dir.filePath("csv");
        QDir().mkpath(m_csv);
        QStringList files;
        // The QVERIFY2 returns from the lambda alone: after a failed export the test counts as
        // failed, the path is not added to the files to convert, and the next write still runs.
        auto write = [&](const QString &name, const QList<ExportField> &fields, const QList<QStringList> &rows) {
            const QString path = m_dir.filePath(name);
            const ExportResult r = ExportTable(Format::DBase, path, fields, RowsOf(rows));
            QVERIFY2(r.ok, qPrintable(r.message));
            files << path;
        };
        write("matrix.dbf", MatrixFields(), MatrixRows());
        for (int c = 1; c <= 3; ++c)
            write(QString("cols%1.dbf").arg(c), ColumnFields(c), ColumnRows(c));
        // Two pairs of names that clash once shortened. The Chinese ones share their first five
        // characters, which are 10 bytes in GBK; the Latin ones share their first ten letters
        // except for case. shortNames() checks the outcome.
        write("names.dbf",
              {{"药品名称规格型号", FieldType::Text, 10}, {"药品名称规格", FieldType::Text, 10},
               {"ABCDEFGHIJK", FieldType::Text, 10}, {"abcdefghijZ", FieldType::Text, 10}},
              {{"a", "b", "c", "d"}});
        // Has to come after every write, since LibreOffice is given the whole list in one start.
        // It succeeds only if each listed file has its CSV.
        QVERIFY(LibreOfficeToCsv(m_dir.path(), "dBase:61", files, m_csv));
    }

    void header()
    {
        const QJsonObject o = dbf("matrix");
        QCOMPARE(o["version"].toInt(), 3); // dBASE III without memo
        QCOMPARE(o["ldid"].toInt(), 0x7A);  // code page 936
        QCOMPARE(o["encoding"].toString(), QString("cp936"));
        QFile f(m_dir.filePath("matrix.dbf"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // 0x1A is the end-of-file mark of dBASE and must be the last byte, after the records.
        QVERIFY(f.readAll().endsWith('\x1A'));
        // The code page is stated by the header byte alone, with no .cpg file beside the table.
        QVERIFY(!QFile::exists(m_dir.filePath("matrix.cpg")));
    }

    void fieldLayout_data()
    {
        // The first column is an index into MatrixFields(). Only the text width, 20, follows the
        // width given there; the 100 of the other fields does not show. The integer widths fit the
        // longest values with their sign: -32768 takes 6 characters and -2147483648 takes 11. A
        // date is 8 digits, yyyyMMdd.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("decimals");
        QTest::newRow("文本型") << 0 << "C" << 20 << 0;
        QTest::newRow("整数型") << 1 << "N" << 6 << 0;
        QTest::newRow("长整型") << 2 << "N" << 11 << 0;
        QTest::newRow("单精度型") << 3 << "N" << 20 << 6;
        QTest::newRow("双精度型") << 4 << "N" << 20 << 6;
        QTest::newRow("货贝型") << 5 << "N" << 20 << 4;
        QTest::newRow("是否型") << 6 << "L" << 1 << 0;
        QTest::newRow("日期时间型") << 7 << "D" << 8 << 0;
    }

    void fieldLayout()
    {
        QFETCH(int, field);
        QFETCH(QString, type);
        QFETCH(int, width);
        QFETCH(int, decimals);
        // The inner array follows the order in DbfScript: name, type, length, decimal count.
        const QJsonArray f = dbf("matrix")["fields"].toArray().at(field).toArray();
        QCOMPARE(f.at(0).toString(), MatrixFields().at(field).name);
        QCOMPARE(f.at(1).toString(), type);
        QCOMPARE(f.at(2).toInt(), width);
        QCOMPARE(f.at(3).toInt(), decimals);
    }

    void matrix_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("field");
        const auto fields = MatrixFields();
        // One case for each of the 32 matrix cells, so a wrong value is reported by its row and
        // field name.
        for (int r = 0; r < MatrixRows().size(); ++r)
            for (int k = 0; k < fields.size(); ++k)
                QTest::addRow("row%d %s", r + 1, qPrintable(fields.at(k).name)) << r << k;
    }

    // Every value by dbfread; the texts also by LibreOffice.
    void matrix()
    {
        QFETCH(int, row);
        QFETCH(int, field);
        const QList<QStringList> back = records(dbf("matrix"));
        QCOMPARE(back.size(), MatrixRows().size());
        const ExportField f = MatrixFields().at(field);
        // A D field holds the day only.
        const QString expected = MatrixExpected().at(row).at(field).left(f.type == FieldType::DateTime ? 10 : -1);
        // For a date, expected is already cut to its day: 2026-01-05 13:45:10 is compared as
        // 2026-01-05. For other types left(-1) keeps the whole text.
        const QString got = back.at(row).at(field);
        QVERIFY2(SameValue(f.type, got, expected), qPrintable(got + " != " + expected));
        if (f.type == FieldType::Text) {
            const QList<QStringList> csv = ReadCsvFile(m_csv + "/matrix.csv");
            // The CSV has one header line more than the table has records, hence row + 1 below.
            QCOMPARE(csv.size(), MatrixRows().size() + 1);
            QVERIFY(csv.at(0).at(field).startsWith(f.name)); // LibreOffice adds the type: "文本,C,20"
            QCOMPARE(csv.at(row + 1).at(field), expected);
        }
    }

    void columns_data()
    {
        QTest::addColumn<int>("columns");
        QTest::newRow("1") << 1;
        QTest::newRow("2") << 2;
        QTest::newRow("3") << 3;
    }

    void columns()
    {
        QFETCH(int, columns);
        const QString base = QString("cols%1").arg(columns);
        // Whole tables are compared, so a cell that slips into the next row or column fails even
        // if all the texts are present.
        QCOMPARE(records(dbf(base)), ColumnRows(columns));
        const QList<QStringList> csv = ReadCsvFile(m_csv + "/" + base + ".csv");
        QCOMPARE(csv.size(), 4);
        // The header line is left out because LibreOffice adds type details to the names in it.
        QCOMPARE(csv.mid(1), ColumnRows(columns));
    }

    // Names cut to 10 GBK bytes on a character, then made unique by a digit.
    void shortNames()
    {
        QStringList names;
        for (const QJsonValue &f : dbf("names")["fields"].toArray())
            names << f.toArray().at(0).toString();
        // The second Chinese name cannot keep five characters and a digit, 11 bytes, so it drops
        // to four characters and "1", 9 bytes. The last name clashes with the third although only
        // the case differs, so it gives up its tenth letter for the digit.
        QCOMPARE(names, (QStringList{"药品名称规", "药品名称1", "ABCDEFGHIJ", "abcdefghi1"}));
    }
};

QTEST_GUILESS_MAIN(TestExportDBase)
#include "tst_exportdbase.moc"
