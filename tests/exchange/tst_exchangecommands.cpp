// The exchange file's read-in through the real command and the real stock-in and sales windows:
// a document read in moves no partner's 发生金额 when it is stored, and none when the clerk
// edits it in its window or voids it there; a document saved in the window still moves its
// partner by its total, on the void too. A line read in at its cost printed to eight decimals
// goes into the row of that cost, and stays there through its edit and void.
#include "exchange/exchangecommands.h"
#include "documents/fCHSalePX.h"
#include "documents/fCHyprk.h"
#include "data/documentstore.h"
#include "data/exchangefile.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/dao/sqltext.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/ui/commondialogscript.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/activedocument.h"
#include "shell/core/optionglobals.h"
#include "widgets/documentlookup.h"
#include "support/testhelpers.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qz;
using data::DocumentKind;

class tst_ExchangeCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SharedDataFile> m_file;
    std::unique_ptr<documents::DocumentWindowBase> m_w;

    dao::Database& db() { return m_file->db(); }

    double amount(const QString& table, const QString& name)
    {
        return db().scalar(QStringLiteral("SELECT \"发生金额\" FROM %1 WHERE \"名称\" = ?").arg(dao::quoteIdentifier(table)), {name})
            .toDouble();
    }

    // 确定 until the window leaves the new or edit mode (the sign-off walk takes some presses).
    void confirm(QAbstractButton* button)
    {
        for (int i = 0; i < 5 && m_w->mode() != 0; ++i)
            QTest::mouseClick(button, Qt::LeftButton);
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        data::session().SettingsAppName = QStringLiteral("qzgsp-test-exchange");
        rt::SetTodayForTesting(QDate(2026, 3, 10));
    }
    void init()
    {
        shell::Options() = shell::OptionGlobals();
        shell::Options().MinGridRows = 11;
        test::clearAlerts();
        m_file = std::make_unique<test::SharedDataFile>();
        auto& d = db();
        d.execute(QStringLiteral("DELETE FROM \"库房资料\""));
        d.execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '药库')"));
        d.execute(QStringLiteral("INSERT INTO \"供货单位\" (\"编号\", \"名称\", \"发生金额\") VALUES ('1', '供货甲', 0)"));
        d.execute(QStringLiteral("INSERT INTO \"分销客户\" (\"编号\", \"名称\", \"发生金额\", \"折扣系数\") VALUES ('1', '甲医院', 0, 1)"));
        d.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"规格\", \"整量单位\", \"散量单位\", \"整散比\", "
                                 "\"进价\", \"售价\", \"售价2\", \"零售价\") VALUES ('2030011', '阿莫西林胶囊', '0.25g', '盒', '粒', 10, "
                                 "1.2, 1.5, 1.5, 2.5)"));
        d.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", \"售价\", "
                                 "\"售价2\", \"零售价\", \"单位\", \"效期\") VALUES (?, '01', '2030011', '阿莫西林胶囊', 'K0508', 1000, "
                                 "1.2, 2, 2, 2.5, '粒', ?)"),
                  {data::StockBatchKey(QStringLiteral("01"), QStringLiteral("2030011"), QStringLiteral("K0508"), 1.2),
                   QDate(2027, 6, 30)});
        auto& s = data::Shared();
        s.openLookupRecordsets(d);
        data::session().CurrentOperator = QStringLiteral("操作员");
        data::session().LoginDay = rt::Today();
    }
    void cleanup()
    {
        if (m_w)
            m_w->bEdit() = false;
        m_w.reset();
        m_file.reset();
    }
    void cleanupTestCase() { rt::ResetToday(); }

    // A document saved (its partner moves by its total), written to an exchange file, voided in
    // its window (the partner moves back), read in through the command into the window (the
    // partner stays), edited twice and voided there: the partner stays where it was, and the
    // batch follows every step.
    void readInThenEditAndVoidInTheWindow_data()
    {
        QTest::addColumn<bool>("sale");
        QTest::newRow("stock-in") << false;
        QTest::newRow("sale") << true;
    }
    void readInThenEditAndVoidInTheWindow()
    {
        QFETCH(bool, sale);
        const DocumentKind kind = sale ? DocumentKind::Sale : DocumentKind::StockIn;
        const data::DocumentKindInfo& info = data::KindInfo(kind);
        const QString partner = sale ? QStringLiteral("甲医院") : QStringLiteral("供货甲");
        const QString number = info.prefix + QStringLiteral("2603100");
        const double perBox = sale ? 20 : 12; // what one 盒 moves the partner
        const QString key = data::StockBatchKey(QStringLiteral("01"), QStringLiteral("2030011"), QStringLiteral("K0508"), 1.2);
        const auto stock = [&] { return db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = ?"), {key}).toDouble(); };
        const double sign = sale ? -1 : 1;

        data::Document d;
        d.kind = kind;
        d.header = {{QStringLiteral("单号"), number}, {QStringLiteral("日期"), QDate(2026, 3, 10)},
                    {info.partnerColumn, partner},  {QStringLiteral("库房"), QStringLiteral("01")}};
        data::DocumentLine l;
        l.dindex = 1;
        l.cells = {{QStringLiteral("Dindex"), 1},           {QStringLiteral("编号"), QStringLiteral("2030011")},
                   {QStringLiteral("名称"), QStringLiteral("阿莫西林胶囊")}, {QStringLiteral("规格"), QStringLiteral("0.25g")},
                   {QStringLiteral("单位"), QStringLiteral("盒")},   {QStringLiteral("数量"), 2.0},
                   {QStringLiteral("进价"), 12.0},                    {QStringLiteral("批号"), QStringLiteral("K0508")},
                   {QStringLiteral("效期"), QDate(2027, 6, 30)},      {data::LineBatchKeyColumn, key}};
        l.cells.insert(sale ? QStringLiteral("单价") : QStringLiteral("售价"), sale ? 20.0 : 15.0);
        d.lines << l;
        const data::StoreOutcome saved = data::SaveNewDocument(db(), d);
        QVERIFY2(saved.stored, qPrintable(saved.alerts.join(QLatin1Char('|'))));
        QCOMPARE(amount(info.partnerTable, partner), 2 * perBox);
        const QString dj = data::ExchangeFilePath(m_file->home.path(), number);
        QVERIFY(data::WriteExchangeFile(db(), kind, number, dj).ok);

        if (sale)
            m_w = std::make_unique<documents::fCHSalePX>(db());
        else
            m_w = std::make_unique<documents::fCHyprk>(db());
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        shell::SetActiveDocumentForm(*m_w);
        const auto voidInWindow = [&] {
            QVERIFY(widgets::FindDocument(*m_w, number));
            ui::MessageBoxScript yes;
            yes.answer(ui::Answer::Yes);
            QVERIFY(m_w->cmdChongXiao()->isEnabled());
            QTest::mouseClick(m_w->cmdChongXiao(), Qt::LeftButton);
            QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        };

        // The window's own document: its void moves the partner back.
        m_w->cmdAll()->click();
        voidInWindow();
        QCOMPARE(amount(info.partnerTable, partner), 0.0);
        QCOMPARE(stock(), 1000.0);

        // Read in through the command: stored, shown, the partner untouched.
        {
            ui::CommonDialogScript files;
            files.choose(dj);
            ui::MessageBoxScript yes;
            yes.answer(ui::Answer::Yes);
            exchange::ReadIntoActiveDocument();
            QCOMPARE(files.pending(), 0);
        }
        QCOMPARE(m_w->txtDanHao()->text(), number);
        QCOMPARE(amount(info.partnerTable, partner), 0.0);
        QCOMPARE(stock(), 1000 + sign * 20);

        // Edited in the window, twice: the batch moves by the difference, the partner not at all.
        for (const QString& boxes : {QStringLiteral("5"), QStringLiteral("1")}) {
            QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
            QCOMPARE(m_w->mode(), 2);
            m_w->mfG()->setRow(1);
            m_w->mfG()->setTextMatrix(1, 6, boxes);
            m_w->CeckMoney();
            confirm(m_w->cmdEdit());
            QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
            QCOMPARE(db().scalar(QStringLiteral("SELECT \"数量\" FROM %1 WHERE \"单号\" = ?").arg(dao::quoteIdentifier(info.lineTable)),
                                 {number})
                         .toDouble(),
                     boxes.toDouble());
            QCOMPARE(amount(info.partnerTable, partner), 0.0);
            QCOMPARE(stock(), 1000 + sign * 10 * boxes.toDouble());
        }

        voidInWindow();
        QCOMPARE(amount(info.partnerTable, partner), 0.0);
        QCOMPARE(stock(), 1000.0);
    }

    // A batch at 12.31 a 盒 of 24 keeps 0.512916666666667 a 片; a branch's file prints the cost
    // to eight decimals, 0.51291667. A line read in at either goes into the row of the other
    // when that is the row of the batch whose cost prints alike: a sale into the stock-in's row,
    // a stock-in into the row a sale read in earlier made below zero. It keeps that row (and its
    // 进价) through its edit and void in the window: one batch at one price stays one row.
    void readInAtThePrintedCost_data()
    {
        QTest::addColumn<bool>("sale");
        QTest::newRow("sale") << true;
        QTest::newRow("stock-in") << false;
    }
    void readInAtThePrintedCost()
    {
        QFETCH(bool, sale);
        const DocumentKind kind = sale ? DocumentKind::Sale : DocumentKind::StockIn;
        const data::DocumentKindInfo& info = data::KindInfo(kind);
        const QString number = info.prefix + QStringLiteral("2603101");
        const QString code = QStringLiteral("2030024"), batch = QStringLiteral("S");
        const double exact = rt::NumberText(12.31 / 24).toDouble(), printed = 0.51291667;
        const double rowCost = sale ? exact : printed;
        const double lineCost = sale ? printed : exact;
        const double start = sale ? 100 : -7; // the row: a stock-in's, or a sale's below zero
        const double sign = sale ? -1 : 1;
        const QString catalogue = QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"规格\", \"整量单位\", \"散量单位\", "
                                                 "\"整散比\", \"进价\", \"售价\") VALUES ('2030024', '维生素片', '0.1g', '盒', '片', 24, ?, 0.8)");
        const QString dj = data::ExchangeFilePath(m_file->home.path(), number);
        {
            auto source = dao::Database::open(m_file->home.makeDataFile(QString(), QStringLiteral("source.dat")), data::MainPassword());
            source->execute(catalogue, {exact});
            source->execute(QStringLiteral("INSERT INTO %1 (\"单号\", \"日期\", %2, \"库房\") VALUES (?, ?, ?, '01')")
                                .arg(dao::quoteIdentifier(info.headerTable), dao::quoteIdentifier(info.partnerColumn)),
                            {number, QDate(2026, 3, 10), sale ? QStringLiteral("甲医院") : QStringLiteral("供货甲")});
            source->execute(QStringLiteral("INSERT INTO %1 (\"单号\", \"Dindex\", \"编号\", \"名称\", \"规格\", \"单位\", \"数量\", "
                                           "\"进价\", %2, \"零售价\", \"批号\", \"效期\") VALUES (?, 1, ?, '维生素片', '0.1g', '片', 7, ?, "
                                           "0.8, 1, ?, ?)")
                                .arg(dao::quoteIdentifier(info.lineTable), sale ? QStringLiteral("\"单价\"") : QStringLiteral("\"售价\"")),
                            {number, code, lineCost, batch, QDate(2027, 6, 30)});
            const data::ExchangeWriteResult w = data::WriteExchangeFile(*source, kind, number, dj);
            QVERIFY2(w.ok, qPrintable(w.message));
        }
        db().execute(catalogue, {exact});
        const QString key = data::StockBatchKey(QStringLiteral("01"), code, batch, rowCost);
        db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"名称\", \"批号\", \"数量\", \"进价\", \"售价\", "
                                    "\"单位\", \"效期\") VALUES (?, '01', ?, '维生素片', ?, ?, ?, 0.8, '片', ?)"),
                     {key, code, batch, start, rowCost, QDate(2027, 6, 30)});
        data::Shared().DrugCatalogRs = db().openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        data::Shared().StockRs = db().openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        const auto oneRowHolding = [&](double quantity) {
            QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\" WHERE \"编号\" = ?"), {code}).toInt(), 1);
            QCOMPARE(db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\" = ?"), {key}).toDouble(), quantity);
        };

        if (sale)
            m_w = std::make_unique<documents::fCHSalePX>(db());
        else
            m_w = std::make_unique<documents::fCHyprk>(db());
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        shell::SetActiveDocumentForm(*m_w);
        {
            ui::CommonDialogScript files;
            files.choose(dj);
            ui::MessageBoxScript yes;
            yes.answer(ui::Answer::Yes);
            exchange::ReadIntoActiveDocument();
            QCOMPARE(files.pending(), 0);
        }
        QCOMPARE(m_w->txtDanHao()->text(), number);
        oneRowHolding(start + sign * 7);
        const QString notice = test::alertTexts().join(QLatin1Char('|'));
        QVERIFY2(notice.contains(QStringLiteral("保留8位小数的结果，") + (sale ? QStringLiteral("已从该库存记录出库")
                                                                          : QStringLiteral("已入该库存记录"))),
                 qPrintable(notice));
        const QString lineQuery = QStringLiteral("SELECT %2 FROM %1 WHERE \"单号\" = ?").arg(dao::quoteIdentifier(info.lineTable));
        QCOMPARE(db().scalar(lineQuery.arg(QStringLiteral("\"进价\"")), {number}).toDouble(), rowCost);
        QCOMPARE(db().scalar(lineQuery.arg(dao::quoteIdentifier(data::LineBatchKeyColumn)), {number}).toString(), key);

        QTest::mouseClick(m_w->cmdEdit(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 2);
        m_w->mfG()->setRow(1);
        m_w->mfG()->setTextMatrix(1, 6, QStringLiteral("5"));
        m_w->CeckMoney();
        {
            ui::MessageBoxScript questions; // an offer of a new default price takes its default
            confirm(m_w->cmdEdit());
        }
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        oneRowHolding(start + sign * 5);

        QVERIFY(widgets::FindDocument(*m_w, number));
        ui::MessageBoxScript yes;
        yes.answer(ui::Answer::Yes);
        QTest::mouseClick(m_w->cmdChongXiao(), Qt::LeftButton);
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        oneRowHolding(start);
    }
};

QTEST_MAIN(tst_ExchangeCommands)
#include "tst_exchangecommands.moc"
