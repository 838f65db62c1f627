// Delimited text read back by Python's csv module (code page 936), and its bytes.

#include "exportreadback.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

using namespace qz::exportfile;
using namespace exporttest;

// Exports delimited text and checks it in two ways: as values parsed by an independent CSV reader,
// and as exact bytes. initTestCase writes matrix.txt once; matrix() uses the parsed copy in
// m_matrix, while bytes() opens the same file again, so both need initTestCase to have run.
class TestExportText : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QList<QStringList> m_matrix; // heading row, then the data rows

    // Python parses the file and prints the rows as JSON, which by default is plain ASCII, so the
    // output does not depend on the console's encoding. A failed run gives an empty list, which
    // the callers' size checks catch.
    static QList<QStringList> readBack(const QString &path)
    {
        bool ok = false;
        const QByteArray json = RunPython(
            "import csv, json, sys\n"
            "with open(sys.argv[1], encoding='cp936', newline='') as f:\n"
            "    print(json.dumps(list(csv.reader(f))))\n",
            {path}, &ok);
        if (!ok)
            return {};
        QList<QStringList> rows;
        const QJsonArray all = QJsonDocument::fromJson(json).array();
        for (const QJsonValue &r : all) {
            QStringList row;
            for (const QJsonValue &c : r.toArray())
                row << c.toString();
            rows << row;
        }
        return rows;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString path = m_dir.filePath("matrix.txt");
        const ExportResult r = ExportTable(Format::Text, path, MatrixFields(), RowsOf(MatrixRows()));
        QVERIFY2(r.ok, qPrintable(r.message));
        m_matrix = readBack(path);
        QCOMPARE(m_matrix.size(), MatrixRows().size() + 1);
    }

    void matrix_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("field");
        const auto fields = MatrixFields();
        for (int r = 0; r < MatrixRows().size(); ++r)
            for (int k = 0; k < fields.size(); ++k)
                QTest::addRow("row%d %s", r + 1, qPrintable(fields.at(k).name)) << r << k;
    }

    void matrix()
    {
        QFETCH(int, row);
        QFETCH(int, field);
        const ExportField f = MatrixFields().at(field);
        QCOMPARE(m_matrix.at(0).at(field), f.name);
        const QString got = m_matrix.at(row + 1).at(field);
        const QString expected = MatrixExpected().at(row).at(field);
        QVERIFY2(SameValue(f.type, got, expected), qPrintable(got + " != " + expected));
    }

    // The spelling other programs rely on: quoted names and texts, bare numbers,
    // True/False, ISO dates, CRLF, GBK without a BOM.
    void bytes()
    {
        QFile f(m_dir.filePath("matrix.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        QVERIFY(!all.startsWith("\xEF\xBB\xBF"));
        const QList<QByteArray> lines = all.split('\n');
        // Splitting at the line feed leaves an empty piece after the last one, so the count is the
        // heading, the data rows and one more.
        QCOMPARE(lines.size(), MatrixRows().size() + 2); // the last CRLF ends the last line
        // Stops before that empty last piece, which has no carriage return.
        for (int i = 0; i + 1 < lines.size(); ++i)
            QVERIFY(lines.at(i).endsWith('\r'));
        // The trailing \r stays in this and the lines below, because the split removed only the
        // line feed.
        QCOMPARE(lines.at(0), QByteArray("\"\xCE\xC4\xB1\xBE\",\"\xD5\xFB\xCA\xFD\",\"\xB3\xA4\xD5\xFB\","
                                         "\"\xB5\xA5\xBE\xAB\xB6\xC8\",\"\xCB\xAB\xBE\xAB\xB6\xC8\","
                                         "\"\xBD\xF0\xB6\xEE\",\"\xCA\xC7\xB7\xF1\",\"\xC8\xD5\xC6\xDA\"\r"));
        QCOMPARE(lines.at(1), QByteArray("\"0101001\",12,1234,1.2,3.14159,12.3456,True,2026-03-09\r"));
        // A quote inside a text is doubled, and the comma after it is protected by the outer
        // quotes.
        QCOMPARE(lines.at(3), QByteArray("\"say \"\"hi\"\", ok\",32767,0,0,1000,99999.9999,False,2026-12-31\r"));
        // An empty text is written as a pair of quotes, while the missing Boolean leaves nothing
        // between its commas, so the two can be told apart.
        QCOMPARE(lines.at(4), QByteArray("\"\",0,2147483647,-2.5,1234567.125,-0.5,,2000-02-29\r"));
        // The time is written only where there is one; the dates in the other lines stand alone.
        QVERIFY(lines.at(2).endsWith(",False,2026-01-05 13:45:10\r"));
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
        const QString path = m_dir.filePath(QString("cols%1.txt").arg(columns));
        const ExportResult r = ExportTable(Format::Text, path, ColumnFields(columns), RowsOf(ColumnRows(columns)));
        QVERIFY2(r.ok, qPrintable(r.message));
        const QList<QStringList> back = readBack(path);
        // The heading and three data rows; the single-column case shows that a line without any
        // separator is read back too.
        QCOMPARE(back.size(), 4);
        QCOMPARE(back.at(0).size(), columns);
        QCOMPARE(back.mid(1), ColumnRows(columns));
    }
};

QTEST_GUILESS_MAIN(TestExportText)
#include "tst_exporttext.moc"
