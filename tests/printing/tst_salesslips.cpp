// The sales window's slips of their own design — sales format 5, the sales record, the retail
// receipt: golden pages (tests/fixtures/slips), each printed to PDF and read back, and the
// defaults, bound look-ups and page walks that the golden pages leave out.
#include "data/shareddata.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/print/printscript.h"
#include "platform/runtime/dates.h"
#include "platform/settings/settingsstore.h"
#include "platform/ui/flexgrid.h"
#include "printing/salesslips.h"
#include "printing/stockinslips.h"
#include "printing/tblprint.h"
#include "shell/core/optionglobals.h"
#include "slipgolden.h"
#include "support/shots.h"
#include "support/testhelpers.h"

#include <QtTest>

using namespace qz;
using namespace qz::printing;

namespace {

// The tables below pass 14, 15 and 20; the receipt is the default branch, so a mode added to a
// table without a case here would be checked against the receipt's layout.
golden::Layout layoutOf(int mode)
{
    switch (mode) {
    case 14: return PrintSalesSlip5;
    case 15: return PrintSalesRecord;
    default: return PrintRetailSlip;
    }
}

} // namespace

// Two ways of printing meet here. Some tests call a layout directly on a RecordingDevice and check
// texts and millimetres as drawn; others go through doPrint and read the PDF back. Session,
// options, today's date and the shared recordsets are global, so what a test changes there lasts
// until something puts it back.
class tst_SalesSlips : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    static QString fixture(const char* name) { return golden::fixture(name); }

private slots:
    // Runs once. The layouts are registered first because doPrint is given no more than a mode
    // number, and operator, expiry format and today's date are fixed so that the printed pages do
    // not depend on the machine or the day.
    void initTestCase()
    {
        RegisterSalesSlipLayouts();
        data::session().CurrentOperator = QStringLiteral("张三");
        shell::Options().ExpiryFormat = QStringLiteral("yyyy-MM");
        rt::SetTodayForTesting(QDate(2026, 5, 9));
    }
    void cleanupTestCase() { rt::ResetToday(); }

    // QtTest calls this before each data row as well as before each plain test. A new randomly
    // named ini file means a title or overlay switch saved by one row is gone in the next; modes
    // 14 and 15 keep their title in the same section and would otherwise see each other's.
    void init()
    {
        settings::SetSettingsFilePath(m_dir.filePath(QStringLiteral("s%1.ini").arg(QRandomGenerator::global()->generate())));
        data::session().SettingsAppName = QStringLiteral("qzgsp-test");
    }

    void golden_data()
    {
        QTest::addColumn<QString>("dir");
        QTest::addColumn<int>("mode");
        QTest::newRow("sales5") << fixture("sales5") << 14;
        QTest::newRow("salesrecord") << fixture("salesrecord") << 15;
        QTest::newRow("retail") << fixture("retail") << 20;
    }
    void golden()
    {
        QFETCH(QString, dir);
        QFETCH(int, mode);
        golden::check(dir, layoutOf(mode));
    }
    void goldenPdf_data() { golden_data(); }
    void goldenPdf()
    {
        QFETCH(QString, dir);
        golden::checkPdf(dir);
    }

    // Stored texts replace the layouts' defaults; overlay draws the data alone, where the plain
    // form has it.
    void storedTextsAndOverlay_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("data");   // a value drawn in both forms
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        // x and y are the millimetres where the document number has to stand; one pair serves both
        // passes, as overlay does not move it on these three layouts.
        QTest::newRow("14") << 14 << QStringLiteral("PrintSaleDan") << QStringLiteral("XS9") << 146.0 << 11.0;
        QTest::newRow("15") << 15 << QStringLiteral("PrintSaleDan") << QStringLiteral("XS9") << 98.0 << 15.0;
        QTest::newRow("20") << 20 << QStringLiteral("PrintLinShu") << QStringLiteral("XS9") << 66.0 << 7.8;
    }
    void storedTextsAndOverlay()
    {
        QFETCH(int, mode);
        QFETCH(QString, section);
        QFETCH(QString, data);
        QFETCH(double, x);
        QFETCH(double, y);
        const QString app = data::session().SettingsAppName;
        // Saved once, before both passes: the overlay pass then shows that a stored title is held
        // back, not that there was none to print.
        settings::SaveSetting(app, section, QStringLiteral("Title"), QStringLiteral("禾丰标题"));
        ui::FlexGrid grid;
        grid.setCols(16);
        grid.setRows(3);
        grid.setTextMatrix(1, 1, QStringLiteral("C1"));
        grid.setTextMatrix(1, 2, QStringLiteral("药一"));
        TblPrint job;
        job.iPrintMode = mode;
        job.oGrd = &grid;
        job.columns = golden::columnsOfMode(mode);
        job.header.insert(QStringLiteral("txtDanHao"), data);
        // The plain pass comes first and writes "0" outright, so neither pass leans on the default
        // of the switch. The switch is saved before ForJob and the layout run, and the state is
        // built anew in each pass.
        for (bool overlay : {false, true}) {
            settings::SaveSetting(app, PrintSection(mode), QStringLiteral("bTaoDa"), overlay ? QStringLiteral("1") : QStringLiteral("0"));
            golden::RecordingDevice device;
            {
                // The block ends the painter before the recorded texts are read from the device.
                QPainter painter(&device);
                SlipPage page(painter, 1);
                PrintState state = ForJob(job);
                // Set by hand because the layout is called directly here and doPrint does not walk
                // the pages.
                state.CurrentPage = 1;
                layoutOf(mode)(job, state, page);
            }
            QStringList texts;
            bool placed = false;
            for (const golden::DrawnText& d : device.texts()) {
                texts << d.text;
                // One match is enough, and it has to be text and place together: the right number
                // elsewhere, or another text at that spot, leaves placed false. The 0.05 mm allow
                // for rounding between device units and millimetres.
                placed = placed || (d.text == data && qAbs(d.left - x) < 0.05 && qAbs(d.top - y) < 0.05);
            }
            QVERIFY2(placed, qPrintable(texts.join(QLatin1Char('|'))));
            // filter looks for a part of a text, so the name still counts where a layout joins
            // something to it; the title and captions below must match a whole text.
            QVERIFY(!texts.filter(QStringLiteral("药一")).isEmpty());
            QCOMPARE(texts.contains(QStringLiteral("禾丰标题")), !overlay);
            // Two captions are tried because the layouts word it differently, and a whole-text
            // match for 单号： does not find 销售单号：.
            QCOMPARE(texts.contains(QStringLiteral("单号：")) || texts.contains(QStringLiteral("销售单号：")), !overlay);
        }
    }

    // Partner 编号 by 名称 and 商品名 by 编号 are bound look-ups: a quote in a name is data, an
    // unknown name or code prints the name alone or a blank trade name.
    void lookUps()
    {
        test::SharedDataFile file;
        dao::Database& db = file.db();
        // The doubled quote is SQL's way of writing one, so the stored name is O'Neil药业.
        db.execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\") VALUES ('K07', 'O''Neil药业')"));
        db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"商品名\") VALUES ('2030011', '阿莫西林胶囊', '阿莫仙')"));
        db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\") VALUES ('2030012', '板蓝根颗粒')"));
        auto& s = data::Shared();
        s.CustomerRs = db.openRecordset(QStringLiteral("分销客户"), dao::RecordsetType::Table);
        s.DrugCatalogRs = db.openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        QCOMPARE(PartnerText(QStringLiteral("O'Neil药业"), false), QStringLiteral("O'Neil药业 <K07>"));
        // The start of a stored name is not a match: without an equal name there is no code, and
        // the text comes back as it was given.
        QCOMPARE(PartnerText(QStringLiteral("O'Neil"), false), QStringLiteral("O'Neil"));
        QCOMPARE(TradeName(QStringLiteral("2030011")), QStringLiteral("阿莫仙"));
        QCOMPARE(TradeName(QStringLiteral("2030012")), QString()); // Null
        QCOMPARE(TradeName(QStringLiteral("' OR '1'='1")), QString());

        // On the sales record: the customer with its code, the trade name in its cell.
        ui::FlexGrid grid;
        grid.setCols(16);
        grid.setRows(2);
        grid.setTextMatrix(1, 1, QStringLiteral("2030011"));
        grid.setTextMatrix(1, 2, QStringLiteral("阿莫西林胶囊"));
        TblPrint job;
        job.iPrintMode = 15;
        job.oGrd = &grid;
        job.columns = golden::columnsOfMode(15);
        // The header holds the bare name; the <K07> expected further down has to come from the
        // customer table while the slip is being drawn.
        job.header.insert(QStringLiteral("cboKeHu"), QStringLiteral("O'Neil药业"));
        golden::RecordingDevice device;
        {
            QPainter painter(&device);
            SlipPage page(painter, 1);
            PrintState state = ForJob(job);
            state.CurrentPage = 1;
            PrintSalesRecord(job, state, page);
        }
        bool customer = false, trade = false;
        for (const golden::DrawnText& d : device.texts()) {
            customer = customer || (d.text == QStringLiteral("O'Neil药业 <K07>") && qAbs(d.left - 23) < 0.05);
            // The grid holds no trade name, just the code 2030011, so finding 阿莫仙 in its cell
            // shows that the layout looked it up by that code.
            trade = trade || (d.text == QStringLiteral("阿莫仙") && qAbs(d.left - 43) < 0.05 && qAbs(d.top - 32.3) < 0.05);
        }
        QVERIFY(customer && trade);
        // The recordsets live in the global shared data while the database belongs to the local
        // file, so they are let go before file goes out of scope.
        s.CustomerRs.reset();
        s.DrugCatalogRs.reset();
    }

    // The unit price with the decimals it has, at least the layout's ("0.000" for format 5 and the
    // receipt, "0.00" for the sales record), whole inside its column; the amounts keep their
    // own formats (the sales record's one decimal).
    void unitPriceDecimals_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("amountCell"); // the receipt prints the line's 金额
        QTest::addColumn<QString>("printed");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<double>("left"); // the price column's left rule, mm from the slip's corner
        // 240 × 0.83333333 = 199.9999992, which rounds to 200.00. With the price cut to 0.833 the
        // paper would show a product of 199.92 beside the same amount.
        QTest::newRow("format 5") << 14 << "240" << "0.83333333" << "" << "0.83333333" << "200.00" << 110.0;
        QTest::newRow("format 5, a whole price") << 14 << "2" << "12" << "" << "12.000" << "24.00" << 110.0;
        // 24 × 1.04166667 = 25.00000008, printed as 25.0 with this layout's single decimal.
        QTest::newRow("sales record") << 15 << "24" << "1.04166667" << "" << "1.04166667" << "25.0" << 164.0;
        QTest::newRow("sales record, two decimals at least") << 15 << "2" << "12.5" << "" << "12.50" << "25.0" << 164.0;
        // The amount is handed over in the cell, 50.00, and agrees with 48 × 1.04166667 =
        // 50.00000016.
        QTest::newRow("retail receipt") << 20 << "48" << "1.04166667" << "50.00" << "1.04166667" << "50.00" << 58.0;
        // A loose unit's price as a sale shares out its whole unit's, every digit printed.
        QTest::newRow("format 5, 3 boxes of 24 at 0.335 by the 粒")
            << 14 << "72" << "0.0139583333333334" << "" << "0.0139583333333334" << "1.01" << 110.0;
        // 10.125 / 7 does not come out even. Its last digit is rounded up, so 7 × 1.44642857142858
        // lands just above 10.125 and gives 10.13 at two decimals.
        QTest::newRow("retail receipt, a box of 7 at 10.125 by the 片")
            << 20 << "7" << "1.44642857142858" << "10.13" << "1.44642857142858" << "10.13" << 58.0;
    }
    void unitPriceDecimals()
    {
        QFETCH(int, mode);
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, amountCell);
        QFETCH(QString, printed);
        QFETCH(QString, amount);
        QFETCH(double, left);
        ui::FlexGrid grid;
        grid.setCols(16);
        grid.setRows(3);
        TblPrint job;
        job.iPrintMode = mode;
        job.oGrd = &grid;
        job.columns = golden::columnsOfMode(mode);
        // Goes through the job's own column map, because the same role may sit in another column
        // in another mode; a fixed column number would tie the test to one layout.
        const auto put = [&](data::LineRole role, const QString& text) { grid.setTextMatrix(1, job.columns[role], text); };
        grid.setTextMatrix(1, 0, QStringLiteral("1"));
        put(data::LineRole::Code, QStringLiteral("2030011"));
        put(data::LineRole::Name, QStringLiteral("复方甘草片"));
        put(data::LineRole::Unit, QStringLiteral("片"));
        put(data::LineRole::Quantity, qty);
        put(data::LineRole::Sale, price);
        // Empty for modes 14 and 15, whose expected amount must therefore come from quantity and
        // price.
        put(data::LineRole::SaleAmount, amountCell);
        QTemporaryDir out;
        // Has to exist before doPrint, which then leaves its pages as PDF files in the temporary
        // folder; both live until the end of the test because the checks read those files.
        print::PrintScript script(out.path());
        QVERIFY(job.doPrint());
        golden::checkPrintedPrice(script.files().first(), printed, amount, left);
        // The check above compares with the expected texts; this one ties the figures to each
        // other, so a wrong row in the table is noticed as well.
        golden::checkMultipliesOut(qty, printed, amount);
        // Keeps a page to look at. One row of mode 15 and one of mode 20 have this price, so the
        // mode is enough to tell the files apart.
        if (price == QStringLiteral("1.04166667"))
            QFile::copy(script.files().first(), qz::test::shotPath(QStringLiteral("slip-price-%1.pdf").arg(mode)));
    }
};

QTEST_MAIN(tst_SalesSlips)
#include "tst_salesslips.moc"
