// Lotus WK1 worksheets read back by LibreOffice (converted to CSV in one start).

#include "exportreadback.h"

#include <QTemporaryDir>

using namespace qz::exportfile;
using namespace exporttest;

// Exports a set of worksheets, has LibreOffice turn them into CSV and compares the CSV with the
// source rows. initTestCase does all the writing and the single conversion; the other slots only
// read the results through csvOf, so they depend on it having succeeded.
class TestExportLotus : public QObject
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
        // A failed QVERIFY2 leaves only this lambda: the path is not added to files and the next
        // worksheet is still tried. The failure counts against initTestCase, and QtTest then skips
        // the test slots.
        auto write = [&](const QString &name, const QList<ExportField> &fields, const QList<QStringList> &rows) {
            const QString path = m_dir.filePath(name);
            const ExportResult r = ExportTable(Format::Lotus, path, fields, RowsOf(rows));
            QVERIFY2(r.ok, qPrintable(r.message));
            files << path;
        };
        write("matrix.wk1", MatrixFields(), MatrixRows());
        for (int c = 1; c <= 3; ++c)
            write(QString("cols%1.wk1").arg(c), ColumnFields(c), ColumnRows(c));
        write("empty.wk1", ColumnFields(2), {});
        // Runs after all the worksheets are written, since the files are handed over as one list.
        QVERIFY(LibreOfficeToCsv(m_dir.path(), "Lotus:61", files, m_csv));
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
        // The extra row is the heading, which is also why data row 0 is read from index 1 below.
        QCOMPARE(back.size(), MatrixRows().size() + 1);
        const ExportField f = MatrixFields().at(field);
        QCOMPARE(back.at(0).at(field), f.name);
        const QString got = back.at(row + 1).at(field);
        // The date cell shows the day; its serial keeps the time.
        const QString expected = MatrixExpected().at(row).at(field).left(f.type == FieldType::DateTime ? 10 : -1);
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
        QCOMPARE(back.at(0).size(), columns);
        // mid(1) drops the heading, so only the data rows are compared.
        QCOMPARE(back.mid(1), ColumnRows(columns));
    }

    void noRows()
    {
        const QList<QStringList> back = csvOf("empty");
        // Without data the worksheet still carries its field names.
        QCOMPARE(back, (QList<QStringList>{{"列1", "列2"}}));
    }
};

QTEST_GUILESS_MAIN(TestExportLotus)
#include "tst_exportlotus.moc"
