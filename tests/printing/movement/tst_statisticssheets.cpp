// The statistics sheets printed to PDF and read back: a golden case per sheet, the lines a page
// from GeShi, pages of a selection, errors that stop a run (and the next run numbering from 1),
// a selection beyond 16-bit counts and the preview of page 1 through the print job's page loop.
#include "data/shareddata.h"
#include "platform/print/printscript.h"
#include "platform/print/sharedprinter.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/overflowerror.h"
#include "platform/settings/settingsstore.h"
#include "printing/movement/statisticssheets.h"
#include "printing/printstate.h"
#include "printing/tblprint.h"
#include "reports/statisticswindow.h"
#include "support/testhelpers.h"

#include "slipfixture.h"

#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;
using namespace qz::printing;

namespace {

// The key lands under the application name the session holds at the moment of the call, so init()
// must have set SettingsAppName first. Section and key go through fromLatin1 and must stay plain
// Latin text; the value may hold any characters.
void setting(const char* section, const char* key, const QString& value)
{
    settings::SaveSetting(data::session().SettingsAppName, QString::fromLatin1(section), QString::fromLatin1(key), value);
}

// A sales selection of n documents of 1.00 each, numbered XS00001 …
TblPrint salesJob(int n, double amount = 1)
{
    QVariantList rows;
    rows.reserve(n);
    // The zero padding keeps the absence checks exact: an unpadded XS1 would also be found inside
    // XS10. Only document 2 takes the amount argument, so at one line a page a bad amount is met
    // on page 2, after page 1 is done.
    for (int i = 1; i <= n; ++i)
        rows << QVariant(QVariantList{QDateTime(QDate(2026, 3, 1), QTime(0, 0)), QStringLiteral("XS%1").arg(i, 5, 10, QLatin1Char('0')),
                                     QStringLiteral("禾丰诊所"), QStringLiteral("王"), QStringLiteral("李"), QStringLiteral("赵"),
                                     i == 2 ? amount : 1.0});
    TblPrint job;
    job.iPrintMode = 200;
    // The seven headings stand in the order of the seven values in each row above; a column added
    // to one list needs its partner in the other.
    job.header.insert(QStringLiteral("StatisticsColumns"),
                      QStringList{QStringLiteral("日期"), QStringLiteral("单号"), QStringLiteral("客户"), QStringLiteral("制单人"),
                                  QStringLiteral("发货人"), QStringLiteral("签收人"), QStringLiteral("销售金额")});
    job.header.insert(QStringLiteral("StatisticsRecordset"), rows);
    // The total is n whatever amount was passed, so a huge amount enters the job through its row
    // alone.
    job.header.insert(QStringLiteral("StatisticsTotal"), QVariant::fromValue(rt::Currency(double(n))));
    return job;
}

} // namespace

// Each case fills a TblPrint by hand or through the real windows, lets it print while a
// PrintScript collects the PDFs, one file a page, and then searches their text. QtTest runs init()
// and cleanup() around each case and each data row, so cases share only what initTestCase()
// registered.
class tst_StatisticsSheets : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestHome> m_home;

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        RegisterStatisticsSheets();
    }

    // Cases rely on this fresh start: pagesOfSelection() needs the default of ten lines although
    // geShiOverflow() has stored 32768 before it. The alerts are cleared because two cases count
    // exactly one.
    void init()
    {
        m_home = std::make_unique<test::TestHome>();
        data::session().SettingsAppName = QStringLiteral("qzgsp-test");
        rt::SetTodayForTesting(QDate(2026, 3, 9));
        test::clearAlerts();
    }

    void cleanup()
    {
        rt::ResetToday();
        m_home.reset();
    }

    void golden_data()
    {
        QTest::addColumn<QString>("folder");
        const QDir dir(test::slipFixtureDir());
        // A further golden case needs only a folder named sheet-… with its input.json and
        // expected.json; the folder name becomes the tag of the data row.
        for (const QString& name : dir.entryList({QStringLiteral("sheet-*")}, QDir::Dirs))
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }

    void golden()
    {
        QFETCH(QString, folder);
        const QJsonObject in = test::readJson(folder + QStringLiteral("/input.json"));
        const QJsonObject expected = test::readJson(folder + QStringLiteral("/expected.json"));
        // An empty expected.json would leave no page to compare, and the loop below would check
        // nothing.
        QVERIFY(!in.isEmpty() && !expected.isEmpty());
        test::applySettings(in.value(QStringLiteral("settings")).toArray());
        TblPrint job;
        job.iPrintMode = in.value(QStringLiteral("mode")).toInt();
        QVariantList rows;
        for (const QJsonValue& r : in.value(QStringLiteral("records")).toArray()) {
            QVariantList row;
            for (const QJsonValue& v : r.toArray())
                row << test::jsonValue(v);
            // The explicit QVariant keeps the row as one element. Streaming a QVariantList
            // straight into another appends its values one by one, and the records would melt into
            // a single flat list.
            rows << QVariant(row);
        }
        job.header.insert(QStringLiteral("StatisticsColumns"), in.value(QStringLiteral("columns")).toVariant().toStringList());
        job.header.insert(QStringLiteral("StatisticsRecordset"), rows);
        job.header.insert(QStringLiteral("StatisticsTotal"),
                          QVariant::fromValue(rt::Currency(in.value(QStringLiteral("total")).toString().toDouble())));

        QTemporaryDir out;
        // The script must exist before doPrint() to collect its pages. Declared after the
        // directory, it is also destroyed first, while the folder is still there.
        print::PrintScript script(out.path());
        QVERIFY(job.doPrint());
        const QJsonArray pages = expected.value(QStringLiteral("pages")).toArray();
        QCOMPARE(script.files().size(), pages.size());
        const QRectF area = print::ChosenLayout().paintRect(QPageLayout::Millimeter);
        for (int p = 0; p < pages.size(); ++p) {
            const QJsonObject page = pages.at(p).toObject();
            const QString text = print::PrintScript::pdfText(script.files().at(p));
            const QString missing = test::missingInOrder(text, page.value(QStringLiteral("tokens")).toArray());
            QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("page %1 lacks %2 in order:\n%3").arg(p + 1).arg(missing, text)));
            for (const QJsonValue& a : page.value(QStringLiteral("absent")).toArray())
                QVERIFY2(!text.contains(a.toString()), qPrintable(a.toString()));
            // The boxes are compared with 0.3 mm of play, and the origin handed back is then
            // checked by itself: it must be the corner of the printable area or of the paper.
            // manhattanLength() adds both offsets, so 0.3 mm across and 0.2 mm down make 0.5 and
            // fail the limit of 0.4.
            QPointF origin;
            const QString off = test::checkBoxes(test::pdfWords(script.files().at(p)),
                                                 page.value(QStringLiteral("boxes")).toArray(), 0.3, &origin);
            QVERIFY2(off.isEmpty(), qPrintable(off));
            if (!page.value(QStringLiteral("boxes")).toArray().isEmpty())
                QVERIFY2((origin - area.topLeft()).manhattanLength() < 0.4 || origin.manhattanLength() < 0.4,
                         qPrintable(QStringLiteral("origin %1, %2").arg(origin.x()).arg(origin.y())));
        }
    }

    void geShi_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("rows");
        // An absent key gives ten lines, while a key stored with an empty text, as in the row
        // "empty", gives one. Zero, negative and unreadable values also end at one line.
        QTest::newRow("missing") << QString() << 10;
        QTest::newRow("zero") << "0" << 1;
        QTest::newRow("negative") << "-3" << 1;
        QTest::newRow("no number") << "x" << 1;
        QTest::newRow("empty") << "" << 1;
        // A half goes to the even neighbour: 12.5 becomes 12 but 13.5 becomes 14. Ordinary
        // rounding up would give 13 for the first.
        QTest::newRow("12.5 halves to even") << "12.5" << 12;
        QTest::newRow("13.5 halves to even") << "13.5" << 14;
        QTest::newRow("text after") << "15行" << 15;
        QTest::newRow("largest") << "32767" << 32767;
    }
    void geShi()
    {
        QFETCH(QString, stored);
        QFETCH(int, rows);
        // Wrapped in QByteArray so that the text is compared and not two pointers. The tag is tied
        // to the data row: renamed there alone, the row would store an empty text instead of
        // leaving the key out.
        if (QByteArray(QTest::currentDataTag()) != "missing")
            setting("PrintSaleTongJi", "GeShi", stored);
        // No data row expects 3, so a count taken from this section would fail every one of them.
        setting("PrintRuKuTongJi", "GeShi", QStringLiteral("3")); // never read
        QCOMPARE(StatisticsPageRows(), rows);
    }

    // Lines beyond 16 bits: the overflow alert, no page drawn, no page left numbered.
    void geShiOverflow()
    {
        // One more than the largest count geShi() accepts, 32767.
        setting("PrintSaleTongJi", "GeShi", QStringLiteral("32768"));
        // Called directly, the function throws; through doPrint() below the same error becomes a
        // false result and an alert. The count of one alert covers both calls.
        QVERIFY_THROWS_EXCEPTION(rt::OverflowError, StatisticsPageRows());
        TblPrint job = salesJob(3);
        QTemporaryDir out;
        print::PrintScript script(out.path());
        QVERIFY(!job.doPrint());
        QCOMPARE(test::alertTexts().size(), 1);
        QVERIFY2(test::alertTexts().first().contains(QStringLiteral("溢出")), qPrintable(test::alertTexts().first()));
        QVERIFY(script.files().isEmpty()); // stopped before its first page
    }

    // 25 documents at 10 lines: three print documents; page 3 holds the last five, its own sum.
    void pagesOfSelection()
    {
        TblPrint job = salesJob(25);
        QTemporaryDir out;
        print::PrintScript script(out.path());
        QVERIFY(job.doPrint());
        // With no GeShi stored, 25 documents fall into 10, 10 and 5. The sum in words belongs to
        // the page, five times 1.00 on page 3 and ten times on page 2, while 25.00 is the whole
        // selection.
        QCOMPARE(script.files().size(), 3);
        const QString third = print::PrintScript::pdfText(script.files().at(2));
        for (const char* s : {"共:3页；第3页", "XS00021", "XS00025", "伍元整", "(本单总计)：25.00"})
            QVERIFY2(third.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + "\n" + third));
        QVERIFY(!third.contains(QStringLiteral("XS00020")));
        const QString second = print::PrintScript::pdfText(script.files().at(1));
        QVERIFY(second.contains(QStringLiteral("XS00011")) && second.contains(QStringLiteral("XS00020")));
        QVERIFY(second.contains(QStringLiteral("壹拾元整")));
    }

    // An amount beyond the money range stops the run with the driver's alert on its page; the
    // pages before stay printed, and the next run numbers its first page 1 again.
    void errorMidRunThenNewRun()
    {
        // One line a page puts each of the three documents on its own page, so the bad amount of
        // document 2 is reached only after page 1.
        setting("PrintSaleTongJi", "GeShi", QStringLiteral("1"));
        TblPrint bad = salesJob(3, 1e300);
        {
            // The block ends the first script and its folder before the second run sets up its
            // own, so first() below can only be a page of the new run.
            QTemporaryDir out;
            print::PrintScript script(out.path());
            QVERIFY(!bad.doPrint());
            QVERIFY(print::PrintScript::pdfText(script.files().first()).contains(QStringLiteral("共:3页；第1页")));
        }
        QCOMPARE(test::alertTexts().size(), 1);
        TblPrint good = salesJob(3);
        QTemporaryDir out;
        print::PrintScript script(out.path());
        QVERIFY(good.doPrint());
        QVERIFY(print::PrintScript::pdfText(script.files().first()).contains(QStringLiteral("共:3页；第1页")));
    }

    // The preview paper: page 1 only with the whole run's count, also past 32767 documents.
    void previewBeyondSixteenBits()
    {
        TblPrint job = salesJob(40000);
        QTemporaryDir out;
        const QString pdf = out.filePath(QStringLiteral("preview.pdf"));
        {
            // The painter is destroyed before the writer, and both before the PDF is read; without
            // the block the file would still be unfinished when pdfText() opens it.
            QPdfWriter writer(pdf);
            // At 1440 dpi one device pixel is one twip.
            writer.setResolution(1440);
            writer.setPageSize(QPageSize(QPageSize::A4));
            QPainter painter(&writer);
            PrintState state = ForJob(job);
            state.PrintScale = 0.5;
            PaintSlipPreview(job, state, painter);
        }
        const QString text = print::PrintScript::pdfText(pdf);
        // 40000 documents at the default of ten lines make 4000 pages, and page 1 ends with
        // XS00010.
        QVERIFY2(text.contains(QStringLiteral("共:4000页；第1页")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("XS00010")));
        QVERIFY(!text.contains(QStringLiteral("XS00011")));
    }

    // Through the real windows: the sales window prints its own documents on the sales sheet
    // after the stock-in window queried, never the other window's rows; a header date stored
    // with a time of day prints as the day alone, on both sheets.
    void throughTheWindows()
    {
        // The home from init() makes way for the shared data file. cleanup() later resets the
        // pointer again, which does nothing on an empty one.
        m_home.reset();
        test::SharedDataFile file;
        data::session().SettingsAppName = QStringLiteral("qzgsp-test");
        dao::Database& db = file.db();
        db.execute(QStringLiteral("INSERT INTO \"药品销售\" (\"单号\", \"日期\", \"客户\", \"签收人\", \"售价合计\") "
                                  "VALUES ('XS260301', '2026-03-01 09:30:00', '禾丰诊所', '赵', 88.5)"));
        db.execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\", \"供货商\", \"进价合计\") "
                                  "VALUES ('RK260301', '2026-03-01 10:00:00', '华东药业', 12)"));
        reports::StatisticsWindow sales(reports::StatisticsKindId::Sale);
        reports::StatisticsWindow stockIn(reports::StatisticsKindId::RuKu);
        sales.cmdFind->click();
        // Both windows query before either prints, the stock-in window last. Rows kept in one
        // common place would therefore put RK260301 on the sales sheet.
        stockIn.cmdFind->click();
        QTemporaryDir out;
        print::PrintScript script(out.path());
        sales.cmdPrint->click();
        QCOMPARE(script.files().size(), 1);
        const QString text = print::PrintScript::pdfText(script.files().first());
        for (const char* s : {"XX医药有限公司统计单", "XS260301", "2026-03-01", "禾丰诊所", "88.50", "捌拾捌元伍角",
                              "(本单总计)：88.50", "共:1页；第1页"})
            QVERIFY2(text.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + "\n" + text));
        QVERIFY(!text.contains(QStringLiteral("RK260301")));
        QVERIFY2(!text.contains(QStringLiteral("09:30")), qPrintable(text));
        stockIn.cmdPrint->click();
        // The same script goes on collecting, so the stock-in sheet is the second file and last()
        // finds it.
        QCOMPARE(script.files().size(), 2);
        const QString stockInText = print::PrintScript::pdfText(script.files().last());
        QVERIFY2(stockInText.contains(QStringLiteral("2026-03-01")) && stockInText.contains(QStringLiteral("RK260301")),
                 qPrintable(stockInText));
        QVERIFY2(!stockInText.contains(QStringLiteral("10:00")), qPrintable(stockInText));
    }
};

// The windows need the QApplication that QTEST_MAIN creates. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_StatisticsSheets)
#include "tst_statisticssheets.moc"
