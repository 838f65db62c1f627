// Splitting a PDF into one document per page: what the PDF writer makes splits into pages that
// a reader takes whole, each with its own page only; anything the splitter does not know is
// refused, never half split.
#include "platform/print/pdfpages.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace qz;

namespace {

// A PDF of the given objects ("n" → body) with its table and trailer, as a writer lays it out.
QByteArray makePdf(const std::map<int, QByteArray>& objects, const QByteArray& trailerExtra = {})
{
    QByteArray pdf = "%PDF-1.4\n";
    std::map<int, qsizetype> at;
    for (const auto& [num, body] : objects) {
        at[num] = pdf.size();
        pdf += QByteArray::number(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    const int size = objects.rbegin()->first + 1;
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(size) + "\n0000000000 65535 f \n";
    for (int n = 1; n < size; ++n)
        pdf += at.count(n) ? QByteArray::number(at[n]).rightJustified(10, '0') + " 00000 n \n" : "0000000000 00001 f \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(size) + " /Root 1 0 R /Info 2 0 R " + trailerExtra + ">>\nstartxref\n"
        + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

QByteArray page(int parent, int contents)
{
    return "<< /Type /Page /Parent " + QByteArray::number(parent) + " 0 R /Contents " + QByteArray::number(contents)
        + " 0 R /Resources 5 0 R >>";
}

QByteArray stream(const QByteArray& data)
{
    return "<< /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Two pages, each drawing its own text with a shared font; the title names object 9 in a string.
std::map<int, QByteArray> twoPages()
{
    return {
        {1, "<< /Type /Catalog /Pages 3 0 R >>"},
        {2, "<< /Title (see 9 0 R) >>"},
        {3, "<< /Type /Pages /Kids [ 6 0 R 8 0 R ] /Count 2 >>"},
        {4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {5, "<< /Font << /F1 4 0 R >> >>"},
        {6, page(3, 7)},
        {7, stream("BT /F1 12 Tf 10 10 Td (FIRSTPAGE) Tj ET")},
        {8, page(3, 9)},
        {9, stream("BT /F1 12 Tf 10 10 Td (SECONDPAGE) Tj ET")},
    };
}

// pdfinfo's page count of a document, -1 when it complains of anything.
int readerPages(const QByteArray& pdf, const QString& folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("part.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return -1;
    file.close();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(30000) || info.exitCode() != 0 || !info.readAllStandardError().isEmpty())
        return -1;
    const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = re.match(QString::fromUtf8(info.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

class tst_PdfPages : public QObject {
    Q_OBJECT

private slots:
    // The PDF writer's own documents: each part one page, its own text only, a whole document.
    void writerDocumentByPage()
    {
        QByteArray pdf;
        {
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            writer.setTitle(QStringLiteral("单据打印"));
            QPainter painter(&writer);
            painter.setFont(QFont(QStringLiteral("AR PL UMing CN"), 20));
            for (int p = 1; p <= 3; ++p) {
                if (p > 1)
                    writer.newPage();
                painter.drawText(100, 300, QStringLiteral("第%1页药品").arg(p));
                painter.drawRect(50, 50, 200 * p, 100);
            }
        }
        const QList<QByteArray> parts = print::SplitPdfPages(pdf);
        QCOMPARE(parts.size(), 3);
        QTemporaryDir dir;
        for (int p = 1; p <= 3; ++p) {
            QCOMPARE(readerPages(parts[p - 1], dir.path()), 1);
            QProcess text;
            text.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), dir.filePath(QStringLiteral("part.pdf")), QStringLiteral("-")});
            QVERIFY(text.waitForFinished(30000));
            QCOMPARE(QString::fromUtf8(text.readAllStandardOutput()).trimmed(), QStringLiteral("第%1页药品").arg(p));
        }
    }

    void handMadeDocuments_data()
    {
        QTest::addColumn<QByteArray>("pdf");
        QTest::addColumn<int>("parts"); // 0: refused
        std::map<int, QByteArray> nested = twoPages();
        nested[3] = "<< /Type /Pages /Kids [ 10 0 R ] /Count 2 >>";
        nested[10] = "<< /Type /Pages /Parent 3 0 R /Kids [ 6 0 R 8 0 R ] /Count 2 >>";
        std::map<int, QByteArray> miscounted = twoPages();
        miscounted[3] = "<< /Type /Pages /Kids [ 6 0 R 8 0 R ] /Count 3 >>";
        const QByteArray whole = makePdf(twoPages());
        QTest::newRow("flat tree") << whole << 2;
        QTest::newRow("not a PDF") << QByteArray("hello") << 0;
        QTest::newRow("cut short") << whole.left(whole.size() - 30) << 0;
        QTest::newRow("table pointing amiss") << QByteArray(whole).replace("0000000009 00000 n", "0000000019 00000 n") << 0;
        QTest::newRow("tree of trees") << makePdf(nested) << 0;
        QTest::newRow("count disagrees") << makePdf(miscounted) << 0;
        QTest::newRow("updated in place") << makePdf(twoPages(), "/Prev 9 ") << 0;
        QTest::newRow("encrypted") << makePdf(twoPages(), "/Encrypt 2 0 R ") << 0;
    }
    void handMadeDocuments()
    {
        QFETCH(QByteArray, pdf);
        QFETCH(int, parts);
        const QList<QByteArray> split = print::SplitPdfPages(pdf);
        QCOMPARE(split.size(), parts);
        if (!parts)
            return;
        QTemporaryDir dir;
        // Each part has its page's content and the shared font, not the other page's content,
        // and a reference written inside a string pulls nothing in.
        QVERIFY(split[0].contains("FIRSTPAGE") && !split[0].contains("SECONDPAGE") && split[0].contains("/Helvetica"));
        QVERIFY(split[1].contains("SECONDPAGE") && !split[1].contains("FIRSTPAGE") && split[1].contains("/Helvetica"));
        QVERIFY(split[1].contains("/Kids [ 8 0 R ] /Count 1"));
        for (const QByteArray& part : split)
            QCOMPARE(readerPages(part, dir.path()), 1);
    }
};

QTEST_MAIN(tst_PdfPages)
#include "tst_pdfpages.moc"
