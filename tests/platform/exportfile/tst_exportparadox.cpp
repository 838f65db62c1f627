// Paradox tables read back with pxlib's reader: field names, types and lengths,
// the code page, and every value (texts decoded from code page 936 here, since
// the reader's recoding stays off as the writer's does).

#include "exportreadback.h"

extern "C" {
#include <paradox.h>
}

#include <QStringDecoder>
#include <QTemporaryDir>

using namespace qz::exportfile;
using namespace exporttest;

namespace {

// Holds one table as read from disk. Its defaults, code page 0 and empty lists, are also what
// ReadParadox returns for a file that cannot be opened.
struct ParadoxTable
{
    QString tableName;
    int codePage = 0;
    QStringList names;
    QList<int> types;
    QList<int> lengths;
    QList<QStringList> rows;
};

QString FromGbk(const QByteArray &bytes)
{
    QStringDecoder decode("GB18030"); // a superset of code page 936
    return decode(bytes);
}

// Reads the header, then walks the records field by field and turns the values into text that
// SameValue can compare. A getter result that is not above zero leaves the cell empty, so it
// counts as having no value.
ParadoxTable ReadParadox(const QString &path)
{
    ParadoxTable t;
    pxdoc_t *doc = PX_new();
    if (PX_open_file(doc, QFile::encodeName(path).constData()) < 0) {
        PX_delete(doc);
        return t;
    }
    t.tableName = FromGbk(doc->px_head->px_tablename);
    t.codePage = doc->px_head->px_doscodepage;
    const int n = PX_get_num_fields(doc);
    pxfield_t *fields = PX_get_fields(doc);
    for (int k = 0; k < n; ++k) {
        t.names << FromGbk(fields[k].px_fname);
        t.types << fields[k].px_ftype;
        t.lengths << fields[k].px_flen;
    }
    // One buffer the size of a record, filled anew for each row.
    QByteArray record(PX_get_recordsize(doc), '\0');
    for (int r = 0; r < PX_get_num_records(doc); ++r) {
        PX_get_record(doc, r, record.data());
        QStringList row;
        char *at = record.data();
        for (int k = 0; k < n; ++k) {
            const int len = fields[k].px_flen;
            QString cell;
            switch (fields[k].px_ftype) {
            case pxfAlpha: {
                char *s = nullptr;
                if (PX_get_data_alpha(doc, at, len, &s) > 0 && s) {
                    // The text is copied into a QByteArray and decoded before the buffer goes back
                    // through the document's own free function, which matches the allocator pxlib
                    // used.
                    cell = FromGbk(QByteArray(s));
                    doc->free(doc, s);
                }
                break;
            }
            case pxfShort: {
                short v = 0;
                if (PX_get_data_short(doc, at, len, &v) > 0)
                    cell = QString::number(v);
                break;
            }
            case pxfLong:
            // Dates are read as a long, like pxfLong, and differ only in how they are printed. The
            // stored day count plus 1721425 is the Julian day QDate takes: 730120 gives 2451545,
            // which is 2000-01-01.
            case pxfDate: {
                long v = 0;
                if (PX_get_data_long(doc, at, len, &v) > 0)
                    cell = fields[k].px_ftype == pxfLong
                        ? QString::number(v)
                        : QDate::fromJulianDay(v + 1721425 + 0).toString("yyyy-MM-dd");
                break;
            }
            case pxfNumber:
            case pxfCurrency: {
                double v = 0;
                // 17 significant digits are enough to give back the same double, so printing adds
                // no difference of its own.
                if (PX_get_data_double(doc, at, len, &v) > 0)
                    cell = QString::number(v, 'g', 17);
                break;
            }
            case pxfLogical: {
                char v = 0;
                if (PX_get_data_byte(doc, at, len, &v) > 0)
                    cell = v ? "true" : "false";
                break;
            }
            }
            row << cell;
            // Moves on by the field's length even when the cell was empty; otherwise the later
            // fields of the record would be read from the wrong place.
            at += len;
        }
        t.rows << row;
    }
    PX_close(doc);
    PX_delete(doc);
    return t;
}

} // namespace

// Writes tables with ExportTable and reads them back through ReadParadox, so the writer is judged
// by what another reader of the format finds. initTestCase exports the matrix table once and keeps
// the result in m_matrix, which header() and matrix() share; columns() and manyBlocks() write
// files of their own into the same folder.
class TestExportParadox : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    ParadoxTable m_matrix;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Sets up pxlib before ReadParadox makes its first document.
        PX_boot();
        const QString path = m_dir.filePath("库存表.db");
        const ExportResult r = ExportTable(Format::Paradox, path, MatrixFields(), RowsOf(MatrixRows()));
        QVERIFY2(r.ok, qPrintable(r.message));
        m_matrix = ReadParadox(path);
    }

    void header()
    {
        // The table name in the header is the file's name without .db, here with Chinese
        // characters that must survive the code page.
        QCOMPARE(m_matrix.tableName, QString("库存表"));
        QCOMPARE(m_matrix.codePage, 936);
        QStringList names;
        for (const ExportField &f : MatrixFields())
            names << f.name;
        QCOMPARE(m_matrix.names, names);
        QCOMPARE(m_matrix.types, (QList<int>{pxfAlpha, pxfShort, pxfLong, pxfNumber, pxfNumber, pxfCurrency,
                                             pxfLogical, pxfDate}));
        // Only the text field's length, 20, is a declared one; the others are the fixed sizes of
        // their types, such as 2 bytes for pxfShort and 8 for pxfNumber.
        QCOMPARE(m_matrix.lengths, (QList<int>{20, 2, 4, 8, 8, 8, 1, 4}));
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
        // Checked before any index is used: a file that could not be opened leaves no rows, and
        // at() would then stop the program.
        QCOMPARE(m_matrix.rows.size(), MatrixRows().size());
        const ExportField f = MatrixFields().at(field);
        // A D field holds the day only.
        const QString expected = MatrixExpected().at(row).at(field).left(f.type == FieldType::DateTime ? 10 : -1);
        const QString got = m_matrix.rows.at(row).at(field);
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
        const QString path = m_dir.filePath(QString("cols%1.db").arg(columns));
        const ExportResult r = ExportTable(Format::Paradox, path, ColumnFields(columns), RowsOf(ColumnRows(columns)));
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(ReadParadox(path).rows, ColumnRows(columns));
    }

    // A table of some megabytes: hundreds of data blocks, more than the writer keeps in
    // memory at once, so its parts go to disk and are read back while rows are added.
    void manyBlocks()
    {
        QList<ExportField> fields;
        // Three fields of 60 bytes make a record of 180, and 30000 of them take 5,400,000 bytes,
        // just over the 5,242,880 checked below.
        for (int c = 0; c < 3; ++c)
            fields.append({QStringLiteral("列%1").arg(c + 1), FieldType::Text, 60});
        QList<QStringList> rows;
        // The cells vary from row to row, so a block lost, repeated or put back in the wrong place
        // changes the result.
        for (int r = 0; r < 30000; ++r)
            rows << QStringList{QStringLiteral("第%1行").arg(r + 1), QStringLiteral("阿莫西林胶囊%1").arg(r % 977),
                                QString::number(r * 7919 % 100003)};
        const QString path = m_dir.filePath("many.db");
        const ExportResult r = ExportTable(Format::Paradox, path, fields, RowsOf(rows));
        QVERIFY2(r.ok, qPrintable(r.message));
        QVERIFY(QFileInfo(path).size() > 5 * 1024 * 1024);
        const ParadoxTable t = ReadParadox(path);
        QCOMPARE(t.rows.size(), rows.size());
        // The ends are compared ahead of the full list, so a failure there is reported by itself.
        QCOMPARE(t.rows.first(), rows.first());
        QCOMPARE(t.rows.last(), rows.last());
        QCOMPARE(t.rows, rows);
    }
};

QTEST_GUILESS_MAIN(TestExportParadox)
#include "tst_exportparadox.moc"
