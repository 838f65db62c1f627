// The movement slips printed through the real windows, offscreen: the header values and the
// grid the window hands to the job come out on the PDF.
#include "documents/stockoutkinds.h"
#include "documents/stockoutfixture.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "shell/core/activedocument.h"
#include "platform/print/printscript.h"
#include "platform/settings/settingsstore.h"
#include "printing/movement/movementslips.h"
#include "widgets/documentlookup.h"
#include "data/stockkey.h"
#include "support/shots.h"

#include <QRegularExpression>

#include <QTemporaryDir>

using namespace stockout_test;

// Prints stock-out documents through live windows and reads the slip's text back from the PDF that
// a PrintScript collects. Each test puts its own window into f.w first, because the fixture's
// grid, header and pick helpers all act on that window. The transfer and loss tests share
// printTyped, which prints a document that is typed but never saved, while the two price tests go
// through stored rows and compare what is shown, stored and printed. init renews the options and
// the data file around every test, and cleanup drops the window before the file it reads.
class tst_MovementWindows : public QObject {
    Q_OBJECT

    Fixture f;

    // Types a document of one line of the stored batch and prints it.
    QString printTyped(const QString& number)
    {
        // If the window is never exposed the helper returns an empty string, so the caller's first
        // search for a text on the slip fails.
        f.w->show();
        if (!QTest::qWaitForWindowExposed(f.w.get()))
            return {};
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        QJsonObject header{{QStringLiteral("txtDanHao"), number}, {QStringLiteral("cboKF"), QStringLiteral("01")},
                           {QStringLiteral("dtpDate"), QStringLiteral("2026-03-09")}};
        // The helper serves windows with and without this control, so the target room is added
        // only where the window has it.
        if (f.w->control(QStringLiteral("cboMuBiao")))
            header.insert(QStringLiteral("cboMuBiao"), QStringLiteral("02"));
        f.setHeader(header);
        // The cells agree with each other: 2 at 12 is 24.00, 2 at 15 is 30.00, and the difference
        // is 6.00. The expiry is not among them, so the 2027-06 expected on the slip has to come
        // from the stored batch.
        const QStringList cells{QStringLiteral("2030011"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("0.25g"),
                                QStringLiteral("盒"), QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("15"),
                                QStringLiteral("24.00"), QStringLiteral("30.00"), QStringLiteral("6.00"), QStringLiteral("K0508")};
        // The list is shifted by one column: index 0, the code, goes to column 1 and index 10, the
        // batch, to column 11.
        for (int c = 0; c < cells.size(); ++c)
            f.grid().setTextMatrix(1, c + 1, cells[c]);
        f.w->CeckMoney();
        QTemporaryDir out;
        // The script must exist before OnPrint so that it catches the job. It is declared after
        // the directory and so is destroyed before the directory is removed.
        print::PrintScript script(out.path());
        f.w->OnPrint(false);
        // The PDF lives in the temporary directory, so its text is taken out before the helper
        // returns. A print that made no file gives an empty string.
        const QString text = script.files().isEmpty() ? QString() : print::PrintScript::pdfText(script.files().first());
        // bEdit() hands out a reference; the typed document is never saved, so its edit flag is
        // cleared by hand.
        f.w->bEdit() = false;
        return text;
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        // Today is pinned to the date the typed headers carry, so the results do not depend on the
        // day of the run.
        rt::SetTodayForTesting(QDate(2026, 3, 9));
        printing::RegisterMovementSlips();
    }
    void init()
    {
        // The options are one shared object. Resetting it whole keeps a value set by one test out
        // of the next, and the two values below must follow the reset or they would be lost.
        shell::Options() = shell::OptionGlobals();
        shell::Options().MinGridRows = 11;
        shell::Options().ExpiryFormat = QStringLiteral("yyyy-MM");
        f.fresh();
        // Cleared last, so that alertTexts() holds just what the test itself raised.
        test::clearAlerts();
    }
    void cleanup()
    {
        // A test can stop before it has made a window, or in the middle of an edit, so the pointer
        // is checked and the flag cleared here too.
        if (f.w)
            f.w->bEdit() = false;
        // The window was built on the file's database, so it goes first.
        f.w.reset();
        f.file.reset(); // the next data file is opened into the shared objects afresh
    }

    void transferWindow()
    {
        f.w = std::make_unique<fCHkctb>(f.db());
        const QString t = printTyped(QStringLiteral("DB2603090"));
        // 陆元整 is the 6.00 difference in capitals, and 2027-06 follows the yyyy-MM format set in
        // init.
        for (const char* s : {"XX医药公司药品调拔单(此标题可在选项设置)", "拔出库房：", "DB2603090", "2026年03月09日", "阿莫西林胶囊、",
                              "24.00", "30.00", "6.00", "K0508", "2027-06", "陆元整", "共:1页；第1页", "(业务)制单：操作员"})
            QVERIFY2(t.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + QStringLiteral("\n") + t));
        // The label is part of the pattern because a bare 02 is already found inside 2026年. The
        // closing space keeps a longer number that starts with 02 from matching.
        static const QRegularExpression target(QStringLiteral("拔入库房：\\s+02\\s"));
        QVERIFY2(t.contains(target), qPrintable(t)); // the target room the window hands over
        QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
    }

    // A requisition at a pack ratio of 1,000 shows and prints each unit price with all the digits
    // it has, so price × quantity is the printed amount (0.01231 × 7 = 0.09, 1.2346 × 1 = 1.23,
    // the row's cost 12.32 / 24 as the row keeps it); an edit of a line's quantity keeps its
    // stored 进价.
    void requisitionPricesWithTheirDecimals()
    {
        const QString code = QStringLiteral("2030099");
        // The catalogue prices, 0.001 and 0.002 a 片, differ from every line's prices, so a slip
        // that took them from here would not match.
        f.db().execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\",\"售价\") "
                                      "VALUES(?,'维生素B1片','10mg','件','片',1000,0.001,0.002)"),
                       {code});
        struct Line {
            const char* unit;
            double qty, cost, sale; // per the line's unit
            const char* batch;
            double loose;           // the row's 进价 a 片
        };
        // Only the 件 line has two different costs: 1.2346 for the 件 is 0.0012346 for each of its
        // 1,000 片.
        const Line lines[] = {{"片", 7, 0.01231, 0.015, "Q1", 0.01231},
                              {"件", 1, 1.2346, 2, "Q2", 0.0012346},
                              {"片", 3, 12.32 / 24, 0.6, "Q3", 12.32 / 24}};
        data::Document doc;
        doc.kind = data::DocumentKind::Requisition;
        doc.header = {{QStringLiteral("单号"), QStringLiteral("QL2603090")}, {QStringLiteral("日期"), QDate(2026, 3, 9)},
                      {QStringLiteral("库房"), QStringLiteral("01")}};
        int i = 0;
        for (const Line& l : lines) {
            const QString batch = QString::fromLatin1(l.batch);
            // Each batch starts with 1,000 片. The key is built from room, code, batch and the
            // price a 片, and the line below builds it from the same four values; with the price
            // per 件 instead, the Q2 line would name another row.
            f.db().execute(QStringLiteral("INSERT INTO \"FCKC\"(\"Index\",\"库房\",\"编号\",\"名称\",\"批号\",\"数量\",\"单位\",\"进价\",\"售价\") "
                                          "VALUES(?,'01',?,'维生素B1片',?,1000,'片',?,0.002)"),
                           {data::StockBatchKey(QStringLiteral("01"), code, batch, l.loose), code, batch, l.loose});
            data::DocumentLine line;
            // Numbering starts at 1, and the queries at the end of the test find their lines by
            // it.
            line.dindex = ++i;
            line.cells = {{QStringLiteral("Dindex"), i},
                          {QStringLiteral("编号"), code},
                          {QStringLiteral("名称"), QStringLiteral("维生素B1片")},
                          {QStringLiteral("单位"), QString::fromUtf8(l.unit)},
                          {QStringLiteral("请领数量"), l.qty},
                          {QStringLiteral("进价"), l.cost},
                          {QStringLiteral("售价"), l.sale},
                          {QStringLiteral("批号"), batch},
                          {data::LineBatchKeyColumn, data::StockBatchKey(QStringLiteral("01"), code, batch, l.loose)}};
            doc.lines << line;
        }
        const data::StoreOutcome saved = data::SaveNewDocument(f.db(), doc);
        QVERIFY2(saved.stored, qPrintable(saved.alerts.join(QLatin1Char('|'))));

        f.w = std::make_unique<fCHypql>(f.db());
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
        QVERIFY(widgets::FindDocument(*f.w, QStringLiteral("QL2603090")));
        QStringList shown;
        for (int r = 1; r <= 3; ++r)
            shown << f.grid().textMatrix(r, StockOutWindow::ColCost) + QLatin1Char('/') + f.grid().textMatrix(r, StockOutWindow::ColSale);
        // Prices are padded to at least three decimals, so 2 shows as 2.000, while longer ones
        // keep their digits: 12.32 / 24 shows with fifteen.
        QCOMPARE(shown, (QStringList{QStringLiteral("0.01231/0.015"), QStringLiteral("1.2346/2.000"), QStringLiteral("0.513333333333333/0.600")}));

        QTemporaryDir out;
        print::PrintScript script(out.path());
        f.w->OnPrint(false);
        QCOMPARE(script.files().size(), 1);
        QVERIFY(script.files().first().endsWith(QStringLiteral(".pdf")));
        QFile::copy(script.files().first(), qz::test::shotPath(QStringLiteral("requisition-decimals.pdf")));
        const QString t = print::PrintScript::pdfText(script.files().first());
        // A price cut to three decimals would not explain the amount: 0.012 × 7 is 0.084, or 0.08,
        // where 0.01231 × 7 is 0.08617, or 0.09.
        static const QRegularExpression row1(QStringLiteral("片\\s+7\\s+0\\.01231\\s+0\\.09\\s"));
        static const QRegularExpression row2(QStringLiteral("件\\s+1\\s+1\\.2346\\s+1\\.23\\s"));
        // The third price, drawn smaller to fit its column, stands on a line of its own in the
        // page's text: its quantity, its digits and its amount are each looked for.
        static const QRegularExpression row3(QStringLiteral("1\\.54\\s+Q3\\s+0\\.513333333333333\\s+片\\s+3\\s"));
        for (const QRegularExpression* re : {&row1, &row2, &row3})
            QVERIFY2(t.contains(*re), qPrintable(re->pattern() + QStringLiteral("\n") + t));

        // An edit of the third line's quantity: its 进价 stays the stored one, not the text shown.
        QTest::mouseClick(f.w->cmdEdit(), Qt::LeftButton);
        // The same button opens the edit and, pressed again, stores it, so the mode is checked
        // before anything is typed.
        QCOMPARE(f.w->mode(), 2);
        f.enter(3, StockOutWindow::ColQty);
        // The old quantity is selected so that the 4 replaces the 3 instead of joining it.
        f.w->lineGrid().txtMoney()->selectAll();
        QTest::keyClicks(f.w->lineGrid().txtMoney(), QStringLiteral("4"));
        QTest::mouseClick(f.w->cmdEdit(), Qt::LeftButton);
        QVERIFY2(f.w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"进价\" FROM \"请领药品\" WHERE \"Dindex\" = 3")).toDouble(), 12.32 / 24);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"进价\" FROM \"请领药品\" WHERE \"Dindex\" = 2")).toDouble(), 1.2346);
        // Storing the edit gives back the first 3 before it takes 4: 1,000 − 4 is 996. Taking both
        // would leave 993.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"批号\" = 'Q3'")).toDouble(), 996.0);
    }

    // 1 盒 taken through the picker from a row whose 售价 a 片 is a 盒's price shared out and
    // rounded up: the loss line stores that 盒's price and the slip prints it, 10.125 and not
    // 10.1250000000001 (24 × 0.0139583333333334 is 0.335000000000002).
    void lossSlipPrintsTheBoxSalePrice_data()
    {
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("salePerBox");
        QTest::newRow("0.335 a 盒 of 24") << 24.0 << 0.335;
        QTest::newRow("10.125 a 盒 of 7") << 7.0 << 10.125;
    }
    void lossSlipPrintsTheBoxSalePrice()
    {
        QFETCH(double, ratio);
        QFETCH(double, salePerBox);
        const QString code = QStringLiteral("2030077"), batch = QStringLiteral("S1");
        const double cost = rt::NumberText(5.8 / ratio).toDouble();
        // Neither price divides evenly: 0.335 / 24 and 10.125 / 7 both recur, so the rounded share
        // times the ratio does not return exactly the 盒's price.
        const double sale = rt::PriceShare(salePerBox, ratio);
        f.db().execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\","
                                      "\"售价\",\"无批号\") VALUES(?,'维生素片','0.1g','盒','片',?,?,?,0)"),
                       {code, ratio, cost, sale});
        // The stock is ten 盒 counted in 片, 240 or 70, enough for the one taken. The key uses the
        // same cost as the 进价 column.
        f.db().execute(QStringLiteral("INSERT INTO \"FCKC\"(\"Index\",\"库房\",\"编号\",\"名称\",\"规格\",\"批号\",\"数量\",\"单位\","
                                      "\"进价\",\"售价\",\"效期\") VALUES(?,'01',?,'维生素片','0.1g',?,?,'片',?,?,?)"),
                       {data::StockBatchKey(QStringLiteral("01"), code, batch, cost), code, batch, 10 * ratio, cost, sale,
                        QDate(2027, 6, 30)});
        data::Shared().DrugCatalogRs = f.db().openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        f.w = std::make_unique<fCHypsh>(f.db());
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
        shell::SetActiveDocumentForm(*f.w);
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        f.setHeader({{QStringLiteral("cboKF"), QStringLiteral("01")}});

        f.pick(code, false, QStringLiteral("1")); // the 盒, as the picker offers it
        QCOMPARE(f.grid().textMatrix(1, StockOutWindow::ColCode), code);

        ui::MessageBoxScript boxes;
        // Several presses may be needed before the window is back in mode 0. The limit of five
        // lets a refused save fail on the next check instead of looping for ever.
        for (int press = 0; press < 5 && f.w->mode() != 0; ++press)
            QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        QVERIFY2(f.w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        // Compared as text, because QCOMPARE on doubles allows a small relative difference and
        // would take 10.1250000000001 for 10.125.
        QCOMPARE(rt::NumberText(f.db().scalar(QStringLiteral("SELECT \"售价\" FROM \"损耗药品\"")).toDouble()),
                 rt::NumberText(salePerBox));

        QTemporaryDir out;
        print::PrintScript script(out.path());
        f.w->OnPrint(false);
        QCOMPARE(script.files().size(), 1);
        const QString t = print::PrintScript::pdfText(script.files().first());
        // The price is escaped so that its point matches only a point, and the spaces around it
        // refuse a price with further digits.
        const QRegularExpression price(QStringLiteral("\\s") + QRegularExpression::escape(rt::NumberText(salePerBox))
                                       + QStringLiteral("\\s"));
        QVERIFY2(t.contains(price), qPrintable(t));
        QVERIFY2(!t.contains(rt::NumberText(salePerBox) + QStringLiteral("0000")), qPrintable(t));
    }

    void lossWindow()
    {
        f.w = std::make_unique<fCHypsh>(f.db());
        const QString t = printTyped(QStringLiteral("SH2603090"));
        for (const char* s : {"XX医药公司药品损耗单(此标题可在选项设置)", "报损库房：", "01", "SH2603090", "2026年03月09日",
                              "阿莫西林胶囊、", "K0508", "2027-06", "陆元整"})
            QVERIFY2(t.contains(QString::fromUtf8(s)), qPrintable(QString::fromUtf8(s) + QStringLiteral("\n") + t));
        // A loss leaves one room and enters none, so the target label of the transfer slip must
        // not appear.
        QVERIFY(!t.contains(QStringLiteral("拔入库房")));
    }
};

QTEST_MAIN(tst_MovementWindows)
#include "tst_movementwindows.moc"
