// The transfer window for real, offscreen: golden cases (both rooms, whole and loose units),
// the room checks (equal rooms, a target that is no room), the whole-unit look-up, an edit to
// another target and the void through the window down to both rooms' batches, the target row's
// 售价 of loose units picked through the picker, printing.
#include "documents/fAddToGrd.h"
#include "documents/fAddToGrdSel.h"
#include "documents/stockoutkinds.h"
#include "data/stockkey.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "stockoutfixture.h"
#include "support/shots.h"

#include <QApplication>
#include <QTimer>

using namespace stockout_test;

class tst_fCHkctb : public QObject {
    Q_OBJECT

    Fixture f;

    void openWindow()
    {
        f.w = std::make_unique<fCHkctb>(f.db());
        f.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        rt::SetTodayForTesting(QDate(2026, 3, 9));
        DocumentWindowBase::StoreObserver() = [this](const data::Document& d) { f.handed = d; };
    }
    void init()
    {
        shell::Options() = shell::OptionGlobals();
        shell::Options().ShowDocumentStatus = true;
        shell::Options().MinGridRows = 11;
        f.fresh();
        f.handed.reset();
        test::clearAlerts();
    }
    void cleanup()
    {
        if (f.w)
            f.w->bEdit() = false;
        f.w.reset();
        f.file.reset();
    }
    void cleanupTestCase()
    {
        DocumentWindowBase::StoreObserver() = nullptr;
        rt::ResetToday();
    }

    void golden_data()
    {
        QTest::addColumn<QString>("folder");
        for (const QString& c : QDir(fixtures()).entryList({QStringLiteral("window-transfer-*")}, QDir::Dirs))
            QTest::newRow(qPrintable(c)) << c;
    }
    void golden()
    {
        QFETCH(QString, folder);
        openWindow();
        f.runGolden(folder);
    }

    // Rooms that cannot take a transfer: nothing is handed to the store, the entry stays.
    void roomChecks_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("alert");
        QTest::newRow("equal rooms") << "01" << "源库房不能与目标库房相同！";
        QTest::newRow("phantom target") << "09" << "";
        QTest::newRow("empty target") << "" << "";
    }
    void roomChecks()
    {
        QFETCH(QString, target);
        QFETCH(QString, alert);
        openWindow();
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        f.setHeader({{QStringLiteral("txtYaoPingKaiJi"), QStringLiteral("甲")},
                     {QStringLiteral("txtCangGuanYuan"), QStringLiteral("乙")},
                     {QStringLiteral("txtJueShouRen"), QStringLiteral("丙")},
                     {QStringLiteral("cboKF"), QStringLiteral("01")}});
        f.w->cboMuBiao()->setEditText(target);
        const QStringList cells{QStringLiteral("2030011"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("0.25g"),
                                QStringLiteral("盒"), QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("15"),
                                QString(), QString(), QString(), QStringLiteral("K0508")};
        for (int c = 0; c < cells.size(); ++c)
            f.grid().setTextMatrix(1, c + 1, cells.at(c));
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        QVERIFY(!f.handed);
        QCOMPARE(f.w->mode(), 1);
        if (!alert.isEmpty())
            QVERIFY2(test::alertTexts().contains(alert), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(f.batchQty(), 100.0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"FCKC\"")).toInt(), 1); // no batch built
    }

    // Leaving a room box keeps the room's code of the "code—name" the list offers.
    void leavingRoomKeepsCode()
    {
        openWindow();
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        f.w->cboMuBiao()->setFocus();
        f.w->cboMuBiao()->setCurrentIndex(f.w->cboMuBiao()->findText(QStringLiteral("02—门市")));
        QCOMPARE(f.w->cboMuBiao()->currentText(), QStringLiteral("02—门市"));
        f.w->txtBeiZhu()->setFocus();
        QCOMPARE(f.w->cboMuBiao()->currentText(), QStringLiteral("02"));
    }

    // The rooms typed from the keyboard, the target reached by Tab from the source: each box
    // holds what was typed and keeps its room's code, nothing appended to a preselected room.
    void roomsTypedFromKeyboard()
    {
        openWindow();
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        QTest::mouseClick(f.w->cboKF()->lineEdit(), Qt::LeftButton);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01"));
        // As on a desktop, Tab is released in the box the focus went to.
        auto tab = [] {
            QTest::keyPress(QApplication::focusWidget(), Qt::Key_Tab);
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Tab);
        };
        tab();
        QCOMPARE(f.w->cboKF()->currentText(), QStringLiteral("01"));
        QCOMPARE(QApplication::focusWidget(), f.w->cboMuBiao());
        QVERIFY(f.w->cboMuBiao()->currentText().isEmpty());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("02"));
        QCOMPARE(f.w->cboMuBiao()->currentText(), QStringLiteral("02—门市"));
        tab();
        QCOMPARE(f.w->cboMuBiao()->currentText(), QStringLiteral("02"));
    }

    // A new transfer from the keyboard: the target room starts empty and the walk stops there
    // with nothing proposed, with or without a default room for the source.
    void targetStartsEmpty_data()
    {
        QTest::addColumn<QString>("defaultRoom");
        QTest::newRow("no default room") << "";
        QTest::newRow("default room 01") << "01";
    }
    void targetStartsEmpty()
    {
        QFETCH(QString, defaultRoom);
        shell::Options().DefaultStoreRoom = defaultRoom;
        openWindow();
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        for (int round = 0; round < 2; ++round) { // the second new transfer as the first
            QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
            QVERIFY(f.w->cboMuBiao()->currentText().isEmpty());
            if (defaultRoom.isEmpty()) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QCOMPARE(QApplication::focusWidget(), f.w->cboKF());
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("01"));
            }
            for (int press = 0; press < 3 && QApplication::focusWidget() != f.w->cboMuBiao(); ++press)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), f.w->cboMuBiao());
            QCOMPARE(f.w->cboMuBiao()->currentText(), QString());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // nothing typed: it stays empty
            QCOMPARE(f.w->cboMuBiao()->currentText(), QString());
            QTest::mouseClick(f.w->cmdCancel(), Qt::LeftButton);
        }
    }

    // Equal rooms are refused at the first press, before the sign-off boxes are walked.
    void equalRoomsBeforeSignOff()
    {
        openWindow();
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        f.setHeader({{QStringLiteral("cboKF"), QStringLiteral("01")}});
        f.w->cboMuBiao()->setEditText(QStringLiteral("01"));
        const QStringList cells{QStringLiteral("2030011"), QStringLiteral("阿莫西林胶囊"), QStringLiteral("0.25g"),
                                QStringLiteral("盒"), QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("15"),
                                QString(), QString(), QString(), QStringLiteral("K0508")};
        for (int c = 0; c < cells.size(); ++c)
            f.grid().setTextMatrix(1, c + 1, cells.at(c));
        test::clearAlerts();
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        QVERIFY2(test::alertTexts().contains(QStringLiteral("源库房不能与目标库房相同！")),
                 qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QVERIFY(!f.handed);
        QCOMPARE(f.w->mode(), 1);
    }

    // Typing a code fills the whole unit and whole-unit prices (catalogue × 整散比, "0.000").
    void lookUpWholeUnit()
    {
        openWindow();
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        f.enter(1, 1);
        QTest::keyClicks(f.w->lineGrid().txtBianMa(), QStringLiteral("2030011"));
        QCOMPARE(f.grid().textMatrix(1, 4), QStringLiteral("盒"));
        QCOMPARE(f.grid().textMatrix(1, 6), QStringLiteral("12.000"));
        QCOMPARE(f.grid().textMatrix(1, 7), QStringLiteral("15.000"));
    }

    // An edit to another target moves the goods there; the void puts both rooms back.
    void editOtherTargetAndVoid()
    {
        f.db().execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('03','分库')"));
        data::Shared().StoreRoomRs = f.db().openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        openWindow();
        f.runGolden(QStringLiteral("window-transfer-whole-and-loose"));
        QCOMPARE(f.w->cboMuBiao()->currentText(), QStringLiteral("02"));
        f.w->grab().save(qz::test::shotPath(QStringLiteral("fchkctb.png")));

        QTest::mouseClick(f.w->cmdEdit(), Qt::LeftButton);
        QCOMPARE(f.w->mode(), 2);
        f.w->cboMuBiao()->setEditText(QStringLiteral("03"));
        QTest::mouseClick(f.w->cmdEdit(), Qt::LeftButton);
        QVERIFY2(f.w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(f.handed->headerText(QStringLiteral("目标库房")), QStringLiteral("03"));
        QCOMPARE(f.batchQty(QStringLiteral("01")), 75.0);
        QCOMPARE(f.batchQty(QStringLiteral("02")), 0.0);
        QCOMPARE(f.batchQty(QStringLiteral("03")), 25.0);

        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes);
            QTest::mouseClick(f.w->cmdChongXiao(), Qt::LeftButton);
        }
        QVERIFY2(f.w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(f.batchQty(QStringLiteral("01")), 100.0);
        QCOMPARE(f.batchQty(QStringLiteral("03")), 0.0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"库存调拨\"")).toInt(), 0);
    }

    // A void whose target batch is gone is refused; both rooms stay as they were.
    void voidRefusedKeepsBothRooms()
    {
        openWindow();
        f.runGolden(QStringLiteral("window-transfer-whole-and-loose"));
        f.db().execute(QStringLiteral("DELETE FROM \"FCKC\" WHERE \"库房\" = '02'"));
        test::clearAlerts();
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes).answer(ui::Answer::No);
            QTest::mouseClick(f.w->cmdChongXiao(), Qt::LeftButton);
        }
        QVERIFY2(test::alertTexts().contains(QStringLiteral("由于批号药品的库存数据已删除，此单不能作废！")),
                 qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(f.batchQty(QStringLiteral("01")), 75.0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"库存调拨\"")).toInt(), 1);
        QCOMPARE(int(data::KindInfo(data::DocumentKind::Transfer).voidRefusedSound), 102);
    }

    // 24 片 of a batch sold at 20.00 a 盒 of 24 (0.833333333333333 a 片) moved to a room
    // without the batch: the line takes the row's 售价 with every digit, so the row the transfer
    // makes has the source row's very 售价, and its 盒 is offered again at 20.
    void targetRowKeepsTheSalePrice()
    {
        const QString code = QStringLiteral("2030024"), batch = QStringLiteral("S1");
        const double cost = rt::NumberText(12.31 / 24).toDouble();
        const double sale = rt::NumberText(20.0 / 24).toDouble();
        const QString source = data::StockBatchKey(QStringLiteral("01"), code, batch, cost);
        f.db().execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\",\"进价\","
                                      "\"售价\",\"无批号\") VALUES(?,'维生素片','0.1g','盒','片',24,?,?,0)"),
                       {code, cost, sale});
        f.db().execute(QStringLiteral("INSERT INTO \"FCKC\"(\"Index\",\"库房\",\"编号\",\"名称\",\"规格\",\"批号\",\"数量\",\"单位\","
                                      "\"进价\",\"售价\",\"效期\") VALUES(?,'01',?,'维生素片','0.1g',?,240,'片',?,?,?)"),
                       {source, code, batch, cost, sale, QDate(2027, 6, 30)});
        openWindow();
        shell::SetActiveDocumentForm(*f.w);
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        f.setHeader({{QStringLiteral("cboKF"), QStringLiteral("01")}, {QStringLiteral("cboMuBiao"), QStringLiteral("02")}});
        f.pick(code, true, QStringLiteral("24"));
        QCOMPARE(f.grid().textMatrix(1, 4), QStringLiteral("片"));
        QCOMPARE(rt::NumberText(f.w->lineGrid().CellValue(1, 7, true).toDouble()), rt::NumberText(sale));
        for (int press = 0; press < 5 && f.w->mode() != 0; ++press)
            QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        QVERIFY2(f.w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        const auto rowSale = [&](const QString& room) {
            return f.db().scalar(QStringLiteral("SELECT \"售价\" FROM \"FCKC\" WHERE \"库房\" = ? AND \"编号\" = ?"), {room, code});
        };
        QCOMPARE(rt::NumberText(rowSale(QStringLiteral("02")).toDouble()), rt::NumberText(sale));
        QCOMPARE(rowSale(QStringLiteral("02")).toDouble(), rowSale(QStringLiteral("01")).toDouble());

        // The target row's 盒 back the other way: offered at the 20 it was sold at.
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        f.setHeader({{QStringLiteral("cboKF"), QStringLiteral("02")}, {QStringLiteral("cboMuBiao"), QStringLiteral("01")}});
        f.pick(code, false, QStringLiteral("1"), [](fAddToGrd& p) {
            p.grab().save(qz::test::shotPath(QStringLiteral("pickers/fAddToGrd-transfer-back.png")));
            QCOMPARE(rt::NumberText(BoxValue(p.txtChuKuJia->text())), QStringLiteral("20"));
        });
        QCOMPARE(rt::NumberText(f.w->lineGrid().CellValue(1, 7, true).toDouble()), QStringLiteral("20"));
        f.w->grab().save(qz::test::shotPath(QStringLiteral("fchkctb-loose-back.png")));
    }

    void printing()
    {
        const DocumentKindUi& ui = KindUi(data::DocumentKind::Transfer);
        QVERIFY(RoutePrintFormat(ui, QStringLiteral("0")).gridList);
        QCOMPARE(RoutePrintFormat(ui, QStringLiteral("1")).mode, 30);
        QCOMPARE(RoutePrintFormat(ui, QStringLiteral("2")).mode, 31);
        QCOMPARE(ui.printSection, QStringLiteral("PrintDiaoBo"));
        QCOMPARE(ui.listTitle, QStringLiteral("库存调拨单"));
        openWindow();
        f.w->cboKF()->setEditText(QStringLiteral("01"));
        f.w->cboMuBiao()->setEditText(QStringLiteral("02"));
        const auto fields = f.w->BuildPrintFields();
        QCOMPARE(fields.names.size(), 11);
        QCOMPARE(fields.names.at(5), QStringLiteral("接收人"));
        QCOMPARE(fields.names.at(9), QStringLiteral("调拨库房"));
        QCOMPARE(fields.values.at(9), QStringLiteral("药库"));
        QCOMPARE(fields.names.at(10), QStringLiteral("接收库房"));
        QCOMPARE(fields.values.at(10), QStringLiteral("门市"));
    }
};

QTEST_MAIN(tst_fCHkctb)
#include "tst_fchkctb.moc"
