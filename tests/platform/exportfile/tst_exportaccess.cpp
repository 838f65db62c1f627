// The Access kinds' SQLite file read back by Python's sqlite3: the one table, its
// declared types and every value with its storage class.

#include "exportreadback.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace qz::exportfile;
using namespace exporttest;

namespace {

// Takes the database path as its argument and prints one JSON object. Only the first table is
// described and read; its name goes into the SQL inside double quotes, so a quote in it is
// doubled. Each value becomes a pair of Python type name and text, such as ["int", "12"], while
// NULL stays a JSON null and so differs from an empty text. Ordering by rowid lets the tests match
// rows by index.
const char *SqliteScript =
    "import json, sqlite3, sys\n"
    "c = sqlite3.connect(sys.argv[1])\n"
    "tables = [r[0] for r in c.execute(\"select name from sqlite_master where type='table'\")]\n"
    "t = tables[0].replace('\"', '\"\"')\n"
    "cols = [[r[1], r[2]] for r in c.execute('pragma table_info(\"%s\")' % t)]\n"
    "rows = []\n"
    "for r in c.execute('select * from \"%s\" order by rowid' % t):\n"
    "    rows.append([None if v is None else [type(v).__name__, str(v)] for v in r])\n"
    "print(json.dumps({'tables': tables, 'columns': cols, 'rows': rows}))\n";

} // namespace

// initTestCase() writes the matrix database once, and table() and matrix() read it back through a
// new Python process per call. columns() writes a file of its own for each data row.
class TestExportAccess : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Gives an empty object when Python fails, so the callers then see no tables or rows and their
    // comparisons fail.
    QJsonObject read(const QString &file) const
    {
        bool ok = false;
        const QByteArray out = RunPython(SqliteScript, {m_dir.filePath(file)}, &ok);
        return ok ? QJsonDocument::fromJson(out).object() : QJsonObject();
    }

    // Drops the storage class and keeps the text. NULL comes out as an empty string here, so a
    // test that must tell the two apart looks at the cell itself.
    static QString value(const QJsonValue &v) { return v.isNull() ? QString() : v.toArray().at(1).toString(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const ExportResult r =
            ExportTable(Format::Access, m_dir.filePath("库存 2024.db"), MatrixFields(), RowsOf(MatrixRows()));
        QVERIFY2(r.ok, qPrintable(r.message));
    }

    void table()
    {
        const QJsonObject o = read("库存 2024.db");
        // The table is named after the file without its extension, space and Chinese characters
        // included.
        QCOMPARE(o["tables"].toArray(), QJsonArray({"库存 2024"}));
        QStringList declared;
        for (const QJsonValue &c : o["columns"].toArray())
            declared << c.toArray().at(0).toString() + " " + c.toArray().at(1).toString();
        QCOMPARE(declared, (QStringList{"文本 VARCHAR(20)", "整数 SMALLINT", "长整 INTEGER", "单精度 REAL",
                                        "双精度 DOUBLE", "金额 DECIMAL(19,4)", "是否 BOOLEAN", "日期 DATETIME"}));
    }

    void matrix_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("storage");
        // DECIMAL has numeric affinity: a whole amount is stored as an integer.
        const QStringList storage{"str", "int", "int", "float", "float", "int|float", "int", "str"};
        const auto fields = MatrixFields();
        // One case per cell, 4 rows by 8 fields; both indexes are used again by matrix() to find
        // the cell and its expected value.
        for (int r = 0; r < MatrixRows().size(); ++r)
            for (int k = 0; k < fields.size(); ++k)
                QTest::addRow("row%d %s", r + 1, qPrintable(fields.at(k).name)) << r << k << storage.at(k);
    }

    void matrix()
    {
        QFETCH(int, row);
        QFETCH(int, field);
        QFETCH(QString, storage);
        const QJsonArray rows = read("库存 2024.db")["rows"].toArray();
        QCOMPARE(rows.size(), MatrixRows().size());
        const QJsonValue cell = rows.at(row).toArray().at(field);
        const ExportField f = MatrixFields().at(field);
        QString expected = MatrixExpected().at(row).at(field);
        if (f.type == FieldType::DateTime && expected.size() == 10)
            expected += " 00:00:00"; // the form the program's own data file keeps
        // Only a Boolean left empty must be NULL. An empty text has to pass the storage check
        // below as "str", which a NULL would fail.
        if (expected.isEmpty() && f.type == FieldType::Boolean) {
            QVERIFY(cell.isNull());
            return;
        }
        QVERIFY(storage.split('|').contains(cell.toArray().at(0).toString()));
        // Dates are compared exactly, because SameValue() would also accept other spellings, for
        // instance 2026-03-09 without its midnight time.
        if (f.type == FieldType::DateTime)
            QCOMPARE(value(cell), expected);
        else
            QVERIFY2(SameValue(f.type, value(cell), expected), qPrintable(value(cell) + " != " + expected));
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
        const QString file = QString("cols%1.db").arg(columns);
        const ExportResult r = ExportTable(Format::Access, m_dir.filePath(file), ColumnFields(columns),
                                           RowsOf(ColumnRows(columns)));
        QVERIFY2(r.ok, qPrintable(r.message));
        QList<QStringList> back;
        for (const QJsonValue &row : read(file)["rows"].toArray()) {
            QStringList cells;
            for (const QJsonValue &c : row.toArray())
                cells << value(c);
            back << cells;
        }
        QCOMPARE(back, ColumnRows(columns));
    }
};

QTEST_GUILESS_MAIN(TestExportAccess)
#include "tst_exportaccess.moc"
