// The loss window for real, offscreen: golden cases (a loss in the whole unit), an edit and a
// void through the window down to the batch rows, and where it differs from the requisition:
// 全部 offered in browse, catalogue prices "0.00", 审核, its print routes and room field.
#include "documents/fCHypsh.h"
#include "stockoutfixture.h"
#include "platform/settings/settingsstore.h"
#include "support/shots.h"

#include <QTemporaryDir>

using namespace stockout_test;

class tst_fCHypsh : public QObject {
    Q_OBJECT

    Fixture f;

    void openWindow()
    {
        f.w = std::make_unique<fCHypsh>(f.db());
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
        for (const QString& c : QDir(fixtures()).entryList({QStringLiteral("window-loss-*")}, QDir::Dirs))
            QTest::newRow(qPrintable(c)) << c;
    }
    void golden()
    {
        QFETCH(QString, folder);
        openWindow();
        f.runGolden(folder);
    }

    // After the golden loss (3 盒 out): an edit to 1 盒, then the void, through the window.
    void editAndVoid()
    {
        openWindow();
        QVERIFY(f.w->cmdAllButton()->isEnabled()); // browse offers 全部 here
        f.runGolden(QStringLiteral("window-loss-whole-unit"));
        QCOMPARE(f.batchQty(), 70.0);
        QCOMPARE(f.grid().textMatrix(1, 6), QStringLiteral("12.00"));
        f.w->grab().save(qz::test::shotPath(QStringLiteral("fchypsh.png")));

        QTest::mouseClick(f.w->cmdEdit(), Qt::LeftButton);
        QCOMPARE(f.w->mode(), 2);
        QVERIFY(!f.w->cmdAllButton()->isEnabled());
        f.enter(1, 5);
        f.w->lineGrid().txtMoney()->selectAll();
        QTest::keyClicks(f.w->lineGrid().txtMoney(), QStringLiteral("1"));
        QTest::mouseClick(f.w->cmdEdit(), Qt::LeftButton);
        QVERIFY2(f.w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(f.batchQty(), 90.0);
        {
            ui::MessageBoxScript script;
            script.answer(ui::Answer::Yes);
            QTest::mouseClick(f.w->cmdChongXiao(), Qt::LeftButton);
        }
        QCOMPARE(f.batchQty(), 100.0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"库存损耗\"")).toInt(), 0);
    }

    // The look-up writes catalogue prices with "0.00" and the loose unit into empty cells.
    void lookUp()
    {
        openWindow();
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        f.enter(1, 1);
        QTest::keyClicks(f.w->lineGrid().txtBianMa(), QStringLiteral("2030011"));
        QCOMPARE(f.grid().textMatrix(1, 4), QStringLiteral("粒"));
        QCOMPARE(f.grid().textMatrix(1, 6), QStringLiteral("1.20"));
        QCOMPARE(f.grid().textMatrix(1, 7), QStringLiteral("1.50"));
    }

    // A picker hands bEdit back when it loses activation, also after a cancel: a window back
    // in browsing closes all the same and asks nothing when it is left.
    void staleEditFlagDoesNotHoldTheWindow()
    {
        openWindow();
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        QTest::mouseClick(f.w->cmdCancel(), Qt::LeftButton);
        QCOMPARE(f.w->mode(), 0);
        f.w->bEdit() = true;
        test::clearAlerts();
        f.w->close();
        QVERIFY(!f.w->isVisible());
        QVERIFY(test::alertTexts().isEmpty());
    }

    // A close refused in new mode still keeps the widths the user dragged.
    void refusedCloseKeepsWidths()
    {
        QTemporaryDir dir;
        settings::SetSettingsFilePath(dir.filePath(QStringLiteral("settings.ini")));
        data::session().SettingsAppName = QStringLiteral("qzgsp");
        openWindow();
        QTest::mouseClick(f.w->cmdNew(), Qt::LeftButton);
        f.grid().setColWidth(2, 2345);
        f.w->close();
        QVERIFY(f.w->isVisible());
        QCOMPARE(settings::GetSetting(data::session().SettingsAppName, f.grid().tag(), QStringLiteral("Col2"), QString()),
                 QStringLiteral("2345"));
        f.w->bEdit() = false;
        f.w.reset();
        settings::SetSettingsFilePath(QString());
    }

    void printing()
    {
        const DocumentKindUi& ui = KindUi(data::DocumentKind::Loss);
        QVERIFY(RoutePrintFormat(ui, QStringLiteral("0")).gridList);
        QCOMPARE(RoutePrintFormat(ui, QStringLiteral("1")).mode, 120);
        QCOMPARE(RoutePrintFormat(ui, QStringLiteral("2")).mode, 121);
        QCOMPARE(ui.printSection, QStringLiteral("PrintSunHao"));
        QCOMPARE(ui.listTitle, QStringLiteral("药品损耗单"));
        QCOMPARE(int(data::KindInfo(data::DocumentKind::Loss).voidRefusedSound), 102);
        openWindow();
        f.w->cboKF()->setEditText(QStringLiteral("02"));
        const auto fields = f.w->BuildPrintFields();
        QCOMPARE(fields.names.at(5), QStringLiteral("审核"));
        QCOMPARE(fields.names.last(), QStringLiteral("报损库房"));
        QCOMPARE(fields.values.last(), QStringLiteral("门市"));
    }
};

QTEST_MAIN(tst_fCHypsh)
#include "tst_fchypsh.moc"
