// .xlsx workbooks read back by LibreOffice (converted to CSV in one start) and
// their sheet names by Python's zipfile.

#include "exportreadback.h"

#include <QTemporaryDir>

using namespace qz::exportfile;
using namespace exporttest;

// initTestCase() writes the workbooks and converts them in one LibreOffice start; the value tests
// then read the CSV files under m_csv. sheetName() stands apart: it writes a workbook per data row
// and looks inside the package, since the CSV does not hold the sheet's name.
class TestExportExcel : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_csv;

    QList<QStringList> csvOf(const QString &base) const { return ReadCsvFile(m_csv + "/" + base + ".csv"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_csv = m_dir.filePath("csv");
        QDir().mkpath(m_csv);
        QStringList files;
        // A failed export ends only this lambda; the failure is recorded and the file stays out of
        // the conversion list.
        auto write = [&](const QString &name, const QList<ExportField> &fields, const QList<QStringList> &rows) {
            const QString path = m_dir.filePath(name);
            const ExportResult r = ExportTable(Format::Excel, path, fields, RowsOf(rows));
            QVERIFY2(r.ok, qPrintable(r.message));
            files << path;
        };
        write("matrix.xlsx", MatrixFields(), MatrixRows());
        for (int c = 1; c <= 3; ++c)
            write(QString("cols%1.xlsx").arg(c), ColumnFields(c), ColumnRows(c));
        write("empty.xlsx", ColumnFields(2), {});
        // With an empty filter name no --infilter is passed, so LibreOffice detects the format
        // itself.
        QVERIFY(LibreOfficeToCsv(m_dir.path(), QString(), files, m_csv));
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
        const QList<QStringList> back = csvOf("matrix");
        QCOMPARE(back.size(), MatrixRows().size() + 1);
        const ExportField f = MatrixFields().at(field);
        // Row 0 is the header and must hold the bare field name, so data row r is found at r + 1.
        QCOMPARE(back.at(0).at(field), f.name);
        const QString got = back.at(row + 1).at(field);
        const QString expected = MatrixExpected().at(row).at(field);
        // The CSV holds what the cell displays, so values are compared by type. A date shown as
        // 01/05/26 13:45:10 parses as 1926 and is moved to 2026 before it is compared.
        QVERIFY2(SameValue(f.type, got, expected), qPrintable(got + " != " + expected));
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
        const QList<QStringList> back = csvOf(QString("cols%1").arg(columns));
        QCOMPARE(back.size(), 4);
        // The header's width is checked by itself, as the comparison of the data rows skips it.
        QCOMPARE(back.at(0).size(), columns);
        QCOMPARE(back.mid(1), ColumnRows(columns));
    }

    void noRows()
    {
        const QList<QStringList> back = csvOf("empty");
        // A table without rows still gives a sheet with its header line and nothing below.
        QCOMPARE(back, (QList<QStringList>{{"列1", "列2"}}));
    }

    void sheetName_data()
    {
        // Only the last suffix is removed, so 库存.2024.xlsx keeps its first dot. Each character
        // Excel refuses in a sheet name becomes one underscore, as do apostrophes at either end,
        // and 40 letters are cut to Excel's limit of 31.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("base name") << "RK20060101.xlsx" << "RK20060101";
        QTest::newRow("no extension") << "RK" << "RK";
        QTest::newRow("two dots") << "库存.2024.xlsx" << "库存.2024";
        QTest::newRow("refused characters") << "[a]b*c?d:e.xlsx" << "_a_b_c_d_e";
        QTest::newRow("over 31") << QString(40, 'x') + ".xlsx" << QString(31, 'x');
        QTest::newRow("apostrophes") << "'q'.xlsx" << "_q_";
    }

    void sheetName()
    {
        QFETCH(QString, file);
        QFETCH(QString, sheet);
        const QString path = m_dir.filePath("names/" + file);
        // The folder must exist before the export; mkpath() also succeeds when an earlier data row
        // has made it.
        QDir().mkpath(m_dir.filePath("names"));
        const ExportResult r = ExportTable(Format::Excel, path, ColumnFields(1), RowsOf(ColumnRows(1)));
        QVERIFY2(r.ok, qPrintable(r.message));
        bool ok = false;
        // Prints the first sheet's name as hex of its UTF-8 bytes, so Chinese names do not depend
        // on the encoding of Python's output. If no sheet is found, the [0] raises an error,
        // Python ends with a non-zero status and ok is false.
        const QByteArray out = RunPython("import re, sys, zipfile\n"
                                         "x = zipfile.ZipFile(sys.argv[1]).read('xl/workbook.xml').decode()\n"
                                         "print(re.findall(r'<sheet name=\"([^\"]*)\"', x)[0].encode().hex())\n",
                                         {path}, &ok);
        QVERIFY(ok);
        QCOMPARE(QString::fromUtf8(QByteArray::fromHex(out.trimmed())), sheet);
    }
};

QTEST_GUILESS_MAIN(TestExportExcel)
#include "tst_exportexcel.moc"
