// The stock-taking picker for real, offscreen, against a real stock-taking window: the search
// cascade as the candidate list shows it, the Enter walk as a table, counts entered through the
// batch chooser in the loose unit and in the whole unit after a unit change (the before-count
// being the chosen batch's own book quantity while the stock text shows the drug's total), the
// document the window then hands to the store, a full grid growing, cancelled and zero counts,
// a batch counted twice, a purchase price of 0, the keys, activation and placement, and the
// openers of the window.
#include "documents/fAddToGrdpd.h"
#include "documents/fAddToGrdSel.h"
#include "documents/fCHkcpd.h"
#include "documents/pickerfixture.h"
#include "documents/pickermenu.h"
#include "data/document.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "widgets/gridhelpers.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/runtime/dates.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/twips.h"
#include "shell/core/optionglobals.h"
#include "support/testhelpers.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using namespace qz::documents;

namespace {

// Runs act on the batch chooser once its modal loop is up.
void whenChooserShown(std::function<void(fAddToGrdSel*)> act)
{
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* chooser = qobject_cast<fAddToGrdSel*>(w); chooser && chooser->isVisible()) {
                act(chooser);
                return;
            }
        QFAIL("no batch chooser shown");
    });
}

// Chooses the batch in the chooser and confirms count (empty: cancels).
void chooseBatch(const QString& batch, const QString& count, QStringList* listed = nullptr)
{
    whenChooserShown([=](fAddToGrdSel* chooser) {
        QCOMPARE(chooser->iPiHaoIndex, qint16(10));
        QCOMPARE(chooser->iValueIndex, qint16(6));
        QCOMPARE(chooser->iOpration, qint16(8));
        for (int i = 0; i < chooser->Lvw->topLevelItemCount(); ++i) {
            if (listed)
                *listed << chooser->Lvw->topLevelItem(i)->text(5);
            if (chooser->Lvw->topLevelItem(i)->text(5) == batch)
                chooser->Lvw->setCurrentItem(chooser->Lvw->topLevelItem(i));
        }
        if (count.isNull()) {
            chooser->cancel();
            return;
        }
        chooser->txtKC->setText(count);
        chooser->confirm(); // arms
        chooser->confirm(); // writes back and closes
    });
}

} // namespace

class tst_fAddToGrdpd : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::SharedDataFile> m_file;
    std::unique_ptr<fCHkcpd> m_w;
    QPointer<fAddToGrdpd> m_picker;
    std::optional<data::Document> m_handed;

    dao::Database& db() { return m_file->db(); }
    ui::FlexGrid& grid() { return *m_w->mfG(); }

    void freshFile()
    {
        m_file = std::make_unique<test::SharedDataFile>();
        auto& d = db();
        d.execute(QStringLiteral("DELETE FROM \"库房资料\""));
        d.execute(QStringLiteral("INSERT INTO \"库房资料\"(\"编号\",\"名称\") VALUES('01','药库')"));
        test::FillPickerCatalogue(d);
        d.execute(QStringLiteral("INSERT INTO \"药品名录\"(\"编号\",\"名称\",\"拼音码\",\"产地\",\"规格\",\"整量单位\",\"散量单位\",\"整散比\","
                                 "\"进价\",\"售价\",\"无批号\") VALUES('2030022','三片装','spz','江南','1g','盒','片',3,12,15,0)"));
        // two batches of the drug, 10 片 in all: only P3 is counted
        test::AddBatch(d, QStringLiteral("01"), QStringLiteral("2030022"), QStringLiteral("P3"), 6, QStringLiteral("片"), 12, 15);
        test::AddBatch(d, QStringLiteral("01"), QStringLiteral("2030022"), QStringLiteral("P4"), 4, QStringLiteral("片"), 12, 15);
        // a batch without a purchase price
        test::AddBatch(d, QStringLiteral("01"), QStringLiteral("20010001"), QStringLiteral("B9"), 5, QStringLiteral("瓶"), 0, 10);
        auto& s = data::Shared();
        s.StoreRoomRs = d.openRecordset(QStringLiteral("库房资料"), dao::RecordsetType::Snapshot);
        s.DrugCatalogRs = d.openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
        s.StockRs = d.openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        data::session().CurrentOperator = QStringLiteral("操作员");
        data::session().LoginDay = rt::Today();
    }

    // A new stock-taking of room 01 with the picker open beside it.
    void open()
    {
        m_w = std::make_unique<fCHkcpd>(db());
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QCOMPARE(m_w->mode(), 1);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        m_picker = fAddToGrdpd::ShowFor(*m_w, false);
        QVERIFY(m_picker);
        QVERIFY(QTest::qWaitForWindowActive(m_picker));
    }

    void enter()
    {
        QWidget* w = m_picker->focusWidget();
        QTest::keyClick(w ? w : m_picker.data(), Qt::Key_Return);
    }

    void type(const QString& text)
    {
        m_picker->txtEnter->setFocus();
        m_picker->txtEnter->selectAll();
        bool latin = true;
        for (QChar c : text)
            latin = latin && c.unicode() < 0x80;
        if (latin)
            QTest::keyClicks(m_picker->txtEnter, text);
        else
            m_picker->txtEnter->insert(text); // as an input method commits it
    }

    void chooseUnit(const QString& unit)
    {
        QComboBox* units = m_picker->cboDanWei;
        units->setCurrentIndex(units->findText(unit));
        emit units->activated(units->currentIndex());
    }

    QWidget* focus() const { return m_picker->focusWidget(); }

    void markSignOffs()
    {
        for (QLineEdit* e : {m_w->txtYaoPingKaiJi(), m_w->txtCangGuanYuan(), m_w->txtQingLingRen()})
            widgets::SetControlTag(e, QStringLiteral("T"));
    }

private slots:
    void initTestCase()
    {
        test::useScriptedBoxes();
        rt::SetTodayForTesting(QDate(2026, 3, 9));
        DocumentWindowBase::StoreObserver() = [this](const data::Document& d) { m_handed = d; };
    }
    void init()
    {
        shell::Options() = shell::OptionGlobals();
        shell::Options().MinGridRows = 11;
        freshFile();
        m_handed.reset();
        test::clearAlerts();
    }
    void cleanup()
    {
        delete m_picker.data();
        if (m_w)
            m_w->bEdit() = false;
        m_w.reset();
        m_file.reset();
    }
    void cleanupTestCase()
    {
        DocumentWindowBase::StoreObserver() = nullptr;
        rt::ResetToday();
    }

    // Enter after a changed search text: the cascade, literal quotes and wildcards, and the
    // candidates as 名称[产地].
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("candidates");
        const QStringList amx{QStringLiteral("阿莫西林胶囊[华北制药]"), QStringLiteral("阿莫西林片[石药集团]")};
        QTest::newRow("code prefix") << QStringLiteral("10") << amx;
        QTest::newRow("pinyin prefix") << QStringLiteral("amx") << amx;
        QTest::newRow("name prefix +") << QStringLiteral("阿莫+") << amx;
        QTest::newRow("name contains") << QStringLiteral("西林") << amx;
        QTest::newRow("then 产地") << QStringLiteral("双鹤")
                                  << QStringList{QStringLiteral("葡萄糖50%_注射液[双鹤]"), QStringLiteral("维生素B50片[双鹤]")};
        QTest::newRow("% literal") << QStringLiteral("50%") << QStringList{QStringLiteral("葡萄糖50%_注射液[双鹤]")};
        QTest::newRow("apostrophe") << QStringLiteral("'Brien") << QStringList{QStringLiteral("O'Brien止咳糖浆[外企]")};
        QTest::newRow("* literal") << QStringLiteral("*片") << QStringList{QStringLiteral("复方*片?#[外企]")};
        QTest::newRow("nothing") << QStringLiteral("zz") << QStringList{};
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, candidates);
        open();
        type(text);
        QCOMPARE(m_picker->txtEnter->text(), text);
        m_picker->pressEnter();
        QStringList shown;
        for (int i = 0; i < m_picker->lstBeiXuan->count(); ++i)
            shown << m_picker->lstBeiXuan->item(i)->text();
        shown.sort(); // in the order of the index searched
        candidates.sort();
        QCOMPARE(shown, candidates);
        QVERIFY(test::alertTexts().isEmpty());
        if (!candidates.isEmpty())
            QCOMPARE(m_picker->lblBianMa->text(), m_picker->CandidateCodes.value(0)); // the first is shown
    }

    void walk_data()
    {
        QTest::addColumn<bool>("unitsEqual");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("unitChecked");
        QTest::addColumn<bool>("batchDone");
        QTest::addColumn<bool>("visitedBefore");
        QTest::addColumn<bool>("visitedCount");
        QTest::addColumn<double>("cost");
        QTest::addColumn<double>("sale");
        QTest::addColumn<int>("stop");
        using S = StockTakingStop;
        QTest::newRow("two units, unchecked") << false << "片" << false << false << false << false << 1.0 << 1.0 << int(S::Unit);
        QTest::newRow("no unit text") << true << "" << true << false << false << false << 1.0 << 1.0 << int(S::Unit);
        QTest::newRow("one unit passes") << true << "瓶" << false << false << false << false << 1.0 << 1.0 << int(S::Batch);
        QTest::newRow("checked → chooser") << false << "片" << true << false << false << false << 1.0 << 1.0 << int(S::Batch);
        QTest::newRow("before-count once") << false << "片" << true << true << false << false << 1.0 << 1.0 << int(S::BeforeCount);
        QTest::newRow("count once") << false << "片" << true << true << true << false << 1.0 << 1.0 << int(S::Count);
        QTest::newRow("cost 0 stays") << false << "片" << true << true << true << true << 0.0 << 1.0 << int(S::CostZero);
        QTest::newRow("sale 0 stays") << false << "片" << true << true << true << true << 1.0 << 0.0 << int(S::SaleZero);
        QTest::newRow("line") << false << "片" << true << true << true << true << 1.0 << 1.0 << int(S::WriteLine);
    }
    void walk()
    {
        QFETCH(bool, unitsEqual);
        QFETCH(QString, unit);
        QFETCH(bool, unitChecked);
        QFETCH(bool, batchDone);
        QFETCH(bool, visitedBefore);
        QFETCH(bool, visitedCount);
        QFETCH(double, cost);
        QFETCH(double, sale);
        QFETCH(int, stop);
        StockTakingWalk w{unitsEqual, unit, unitChecked, batchDone, visitedBefore, visitedCount, cost, sale};
        QCOMPARE(int(NextStockTakingStop(w)), stop);
        QVERIFY(w.unitChecked); // passing or stopping at the unit marks it
    }

    // A count of batch P3 (6 of the drug's 10 片), in 片 or in 盒 after a unit change: the
    // before-count is P3's own quantity in the line's unit, the line and the document follow.
    void countBatch_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("cells"); // columns 4 to 10
        QTest::addColumn<double>("stockAfterSave");
        QTest::newRow("loose") << QStringLiteral("片") << QStringLiteral("4") << QStringLiteral("6")
                               << QStringList{"片", "6", "4", "-2.00", "12.000", "-24.00", "P3"} << 4.0;
        QTest::newRow("whole after change") << QStringLiteral("盒") << QStringLiteral("3") << QStringLiteral("2")
                                            << QStringList{"盒", "2", "3", "1.00", "36.000", "36.00", "P3"} << 9.0;
    }
    void countBatch()
    {
        QFETCH(QString, unit);
        QFETCH(QString, count);
        QFETCH(QString, before);
        QFETCH(QStringList, cells);
        QFETCH(double, stockAfterSave);
        open();
        QVERIFY(!m_w->bEdit()); // the picker holds the editors closed
        type(QStringLiteral("2030022"));
        QVERIFY(m_picker->bFound); // the exact code shows the drug while typing
        QCOMPARE(m_picker->lblKc->text(), QStringLiteral("10片(库房:01)"));
        QCOMPARE(m_picker->txtNum1->text(), QString()); // no batch, no proposal
        enter();
        QCOMPARE(focus(), static_cast<QWidget*>(m_picker->cboDanWei)); // two units: one stop
        QStringList listed;
        chooseBatch(QStringLiteral("P3"), count, &listed);
        enter();
        listed.sort();
        QCOMPARE(listed, (QStringList{QStringLiteral("P3"), QStringLiteral("P4")})); // every batch of the room
        QCOMPARE(m_picker->lblRuKuJia->text(), QStringLiteral("实际进价"));
        QCOMPARE(focus(), static_cast<QWidget*>(m_picker->txtNum1));
        QCOMPARE(m_picker->txtNum1->text(), QStringLiteral("6")); // P3's own 6, not the drug's 10
        if (unit != QStringLiteral("片")) {
            chooseUnit(unit);
            QCOMPARE(m_picker->txtRuKuJia->text(), QStringLiteral("36.000")); // catalogue price × 3
            QCOMPARE(m_picker->txtNum1->text(), before);                   // follows the unit
            QVERIFY(m_picker->lblKc->text().startsWith(QStringLiteral("3.33333333333333盒")));
            chooseBatch(QStringLiteral("P3"), count); // the unit change asks for the batch again
            enter();
            QCOMPARE(focus(), static_cast<QWidget*>(m_picker->txtNum1));
        }
        QCOMPARE(m_picker->txtNum1->text(), before);
        enter();
        QCOMPARE(focus(), static_cast<QWidget*>(m_picker->txtValue));
        QCOMPARE(m_picker->txtValue->text(), count);
        enter();
        QStringList row;
        for (int c = fCHkcpd::ColUnit; c <= fCHkcpd::ColBatch; ++c)
            row << grid().textMatrix(1, c);
        QCOMPARE(row, cells);
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColName), QStringLiteral("三片装"));
        QCOMPARE(focus(), static_cast<QWidget*>(m_picker->txtEnter));
        QCOMPARE(m_picker->txtEnter->selectedText(), QStringLiteral("2030022"));
        QCOMPARE(m_picker->lblRuKuJia->text(), QStringLiteral("预设进价"));
        QVERIFY(!m_picker->bChooserOpen);
        m_w->grab().save(QDir(QStringLiteral(QZ_GRAB_DIR)).filePath(QStringLiteral("fCHkcpd-picked-%1.png").arg(unit)));

        QTest::keyClick(m_picker->txtEnter, Qt::Key_Escape);
        QTRY_VERIFY(!m_picker);
        QVERIFY(m_w->bEdit());
        markSignOffs();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY2(m_handed.has_value(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(m_handed->lines.size(), 1);
        const data::DocumentLine& l = m_handed->lines.first();
        QCOMPARE(l.value(QStringLiteral("单位")).toString(), unit);
        QCOMPARE(l.value(QStringLiteral("批号")).toString(), QStringLiteral("P3"));
        QCOMPARE(l.number(QStringLiteral("盘点前库存数")), before.toDouble());
        QCOMPARE(l.number(QStringLiteral("盘点后库存数")), count.toDouble());
        QCOMPARE(l.number(QStringLiteral("进价")), unit == QStringLiteral("盒") ? 36.0 : 12.0);
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(m_w->lastOutcome().alerts.join(QLatin1Char('|'))));
        auto stock = [&](const QString& batch) {
            return db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"批号\"=?"), {batch}).toDouble();
        };
        QCOMPARE(stock(QStringLiteral("P3")), stockAfterSave);
        QCOMPARE(stock(QStringLiteral("P4")), 4.0);
    }

    // The batch from the keyboard, under a window manager: Enter on the chooser's list arms its
    // quantity box, the count is typed there and Enter writes it back; the picker goes on at
    // the before-count box, and the line holds the count. Once with the chooser already
    // holding the keyboard, once typed straight on from the Enter that opens it.
    void chooserFromTheKeyboard_data()
    {
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("chooser active") << false;
        QTest::newRow("typed at once") << true;
    }
    void chooserFromTheKeyboard()
    {
        QFETCH(bool, atOnce);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("keys through a window manager: run under tests/support/underwm.sh");
        open();
        auto press = [](int key) { QTest::keyClick(QApplication::focusWidget(), Qt::Key(key)); };
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("2030022"));
        press(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_picker->cboDanWei));
        test::CloseStuckChooser guard;
        if (atOnce) {
            if (!test::TypeAtOnce({QStringLiteral("Return"), QStringLiteral("Return"), QStringLiteral("4"), QStringLiteral("Return")}))
                QSKIP("xdotool is not installed");
        } else {
            QTimer::singleShot(0, this, [] {
                QVERIFY(QTest::qWaitFor([] {
                    QWidget* w = QApplication::activeWindow();
                    return w && w->objectName() == QLatin1String("fAddToGrdSel");
                }));
                QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Lvw"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // arms
                QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtKC"));
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4"));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // writes back
            });
            press(Qt::Key_Return);
        }
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_picker->txtNum1));
        QCOMPARE(m_picker->txtValue->text(), QStringLiteral("4"));
        QCOMPARE(m_picker->txtEnter->text(), QStringLiteral("2030022"));
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColAfter), QStringLiteral("4"));
        QVERIFY(!grid().textMatrix(1, fCHkcpd::ColBatch).isEmpty());
    }

    // The count typed at the batch chooser arrives whole in every rhythm, with and without a
    // stop at the unit: digits typed on its list go into its quantity box, an Enter on the empty
    // box keeps it open, and the walk goes on at the before-count box with the count handed back.
    void chooserInAnyRhythm_data() { test::AddChooserRhythmRows(); }
    void chooserInAnyRhythm()
    {
        QFETCH(bool, unitStop);
        QFETCH(int, ms);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("keys through a window manager: run under tests/support/underwm.sh");
        open();
        type(unitStop ? QStringLiteral("spz") : QStringLiteral("tbab")); // the Enter that searches walks on
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_picker->txtEnter));
        const QString why = test::PickFromChooserInRhythm(unitStop, ms, m_picker->txtNum1);
        if (why == test::NoKeyboardToType)
            QSKIP("xdotool is not installed");
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(m_picker->txtValue->text(), QStringLiteral("2"));
        QCOMPARE(m_picker->cboDanWei->currentText(), unitStop ? QStringLiteral("片") : QStringLiteral("瓶"));
        QVERIFY(test::alertTexts().isEmpty());
    }

    // A cancelled chooser and a count of 0 write nothing; with rows 1 to 10 of the 11 in use
    // the line goes into a new row 11 and the grid ends with 13; the same batch again is
    // refused by the chooser.
    void fullGridCancelAndTwice()
    {
        open();
        QCOMPARE(grid().rows(), 11);
        for (int r = 1; r <= 10; ++r)
            grid().setTextMatrix(r, fCHkcpd::ColCode, QStringLiteral("X%1").arg(r));
        type(QStringLiteral("2030022"));
        enter(); // the unit
        chooseBatch(QStringLiteral("P3"), QString());
        enter();
        QCOMPARE(focus(), static_cast<QWidget*>(m_picker->txtEnter));
        QCOMPARE(m_picker->txtEnter->selectedText(), QStringLiteral("2030022"));
        chooseBatch(QStringLiteral("P3"), QStringLiteral("0"));
        enter();
        QCOMPARE(focus(), static_cast<QWidget*>(m_picker->txtEnter));
        QCOMPARE(grid().rows(), 11);

        chooseBatch(QStringLiteral("P4"), QStringLiteral("5"));
        enter();
        QCOMPARE(m_picker->txtNum1->text(), QStringLiteral("4"));
        enter();
        enter();
        QCOMPARE(grid().textMatrix(11, fCHkcpd::ColCode), QStringLiteral("2030022"));
        QCOMPARE(grid().textMatrix(11, fCHkcpd::ColBatch), QStringLiteral("P4"));
        QCOMPARE(grid().rows(), 13);
        QCOMPARE(grid().textMatrix(12, 0), QStringLiteral("12"));

        enter(); // the same drug again: the unit first
        QCOMPARE(focus(), static_cast<QWidget*>(m_picker->cboDanWei));
        bool stayed = false;
        whenChooserShown([&](fAddToGrdSel* chooser) {
            for (int i = 0; i < chooser->Lvw->topLevelItemCount(); ++i)
                if (chooser->Lvw->topLevelItem(i)->text(5) == QStringLiteral("P4"))
                    chooser->Lvw->setCurrentItem(chooser->Lvw->topLevelItem(i));
            chooser->txtKC->setText(QStringLiteral("2"));
            chooser->confirm();
            stayed = chooser->isVisible();
            chooser->cancel();
        });
        enter();
        QVERIFY(stayed);
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("表格中已有该批号药品！")});
        QCOMPARE(grid().textMatrix(12, fCHkcpd::ColCode), QString());
    }

    // One batch number with a row per price, whose costs show alike to eight decimals (12.32 /
    // 24 and 0.51333333): the chooser shows them apart, both rows are counted in one document,
    // and each count sets its own row.
    void oneBatchNumberTwoRows()
    {
        const QString code = QStringLiteral("2030022"), batch = QStringLiteral("W");
        const double first = 12.32 / 24, second = 0.51333333;
        for (double cost : {first, second})
            db().execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\",\"库房\",\"编号\",\"批号\",\"数量\",\"单位\",\"进价\",\"售价\") "
                                        "VALUES (?,'01',?,?,10,'片',?,1)"),
                         {data::StockBatchKey(QStringLiteral("01"), code, batch, cost), code, batch, cost});
        open();
        QStringList shown;
        const auto count = [&](double cost, const QString& counted) {
            const bool first = shown.isEmpty();
            whenChooserShown([&, cost, counted, first](fAddToGrdSel* chooser) {
                for (int i = 0; i < chooser->Lvw->topLevelItemCount(); ++i) {
                    QTreeWidgetItem* item = chooser->Lvw->topLevelItem(i);
                    if (item->text(5) != batch)
                        continue;
                    if (first)
                        shown << item->text(8);
                    if (item->data(8, Qt::UserRole).toDouble() == cost)
                        chooser->Lvw->setCurrentItem(item);
                }
                chooser->txtKC->setText(counted);
                chooser->confirm(); // arms
                chooser->confirm(); // writes back and closes
                if (chooser->isVisible())
                    chooser->cancel();
            });
            enter(); // the unit
            QCOMPARE(focus(), static_cast<QWidget*>(m_picker->cboDanWei));
            enter(); // the chooser
            QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(m_picker.data()));
            QCOMPARE(focus(), static_cast<QWidget*>(m_picker->txtNum1));
            QCOMPARE(m_picker->txtNum1->text(), QStringLiteral("10"));
            enter();
            enter();
        };
        type(code);
        count(first, QStringLiteral("4"));
        count(second, QStringLiteral("6"));
        QVERIFY2(test::alertTexts().isEmpty(), qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        shown.sort();
        QCOMPARE(shown, (QStringList{QStringLiteral("0.51333333"), QStringLiteral("0.513333333")}));
        QCOMPARE(grid().textMatrix(2, fCHkcpd::ColBatch), batch);

        QTest::keyClick(m_picker->txtEnter, Qt::Key_Escape);
        QTRY_VERIFY(!m_picker);
        markSignOffs();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY2(m_w->lastOutcome().stored, qPrintable(test::alertTexts().join(QLatin1Char('|'))));
        QCOMPARE(m_handed->lines.size(), 2);
        const auto stock = [&](double cost) {
            return db().scalar(QStringLiteral("SELECT \"数量\" FROM \"FCKC\" WHERE \"Index\"=?"),
                               {data::StockBatchKey(QStringLiteral("01"), code, batch, cost)}).toDouble();
        };
        QCOMPARE(stock(first), 4.0);
        QCOMPARE(stock(second), 6.0);
    }

    // A drug with one unit goes straight to the chooser; a batch without purchase price keeps
    // the focus in the price box until one is typed, and the line carries it.
    void zeroPriceStays()
    {
        open();
        type(QStringLiteral("tbab"));
        chooseBatch(QStringLiteral("B9"), QStringLiteral("5"));
        enter(); // searches, shows, chooses
        QCOMPARE(focus(), static_cast<QWidget*>(m_picker->txtNum1));
        QCOMPARE(m_picker->txtNum1->text(), QStringLiteral("5"));
        enter();
        enter();
        QCOMPARE(focus(), static_cast<QWidget*>(m_picker->txtRuKuJia));
        enter();
        QCOMPARE(focus(), static_cast<QWidget*>(m_picker->txtRuKuJia));
        QVERIFY(grid().textMatrix(1, fCHkcpd::ColCode).isEmpty());
        m_picker->txtRuKuJia->selectAll();
        QTest::keyClicks(m_picker->txtRuKuJia, QStringLiteral("7"));
        enter();
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColCode), QStringLiteral("20010001"));
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColCost), QStringLiteral("7.000"));
        QCOMPARE(grid().textMatrix(1, fCHkcpd::ColDiff), QStringLiteral("0.00"));
    }

    // The detail panel: the drug's total in the room, red without stock; the caption names the
    // room; the picker stands at the bottom right of the free screen area.
    void panelAndPlace()
    {
        open();
        QCOMPARE(m_picker->windowTitle(), QStringLiteral("回车确定,按ESC键退出本窗口,空格键返回输入框"));
        QCOMPARE(m_picker->Frame1->title(), QStringLiteral("库房01药品详细资料"));
        type(QStringLiteral("spz"));
        QVERIFY(m_picker->Frame1->isVisible());
        QCOMPARE(m_picker->lblMingCheng->text(), QStringLiteral("三片装"));
        QCOMPARE(m_picker->cboDanWei->currentText(), QStringLiteral("片"));
        QCOMPARE(m_picker->txtRuKuJia->text(), QStringLiteral("12.000"));
        QCOMPARE(m_picker->txtChuKuJia->text(), QStringLiteral("15.000"));
        QVERIFY(m_picker->lblKc->styleSheet().contains(QStringLiteral("black")));
        m_picker->grab().save(QDir(QStringLiteral(QZ_GRAB_DIR)).filePath(QStringLiteral("fAddToGrdpd.png")));
        type(QStringLiteral("amxlp")); // no batch in room 01
        QCOMPARE(m_picker->lblKc->text(), QStringLiteral("0片(库房:01)"));
        QVERIFY(m_picker->lblKc->styleSheet().contains(QStringLiteral("red")));
        type(QStringLiteral("amxlpq")); // no drug: the panel goes, the help shows
        QVERIFY(!m_picker->Frame1->isVisible());
        QVERIFY(m_picker->lblTip->isVisible());
        QVERIFY(m_picker->txtNum1->text().isEmpty());

        const QRect area = m_picker->screen()->availableGeometry();
        const QRect at = m_picker->frameGeometry();
        QCOMPARE(at.right(), area.right());
        QCOMPARE(at.bottom() + ui::TwipsToPixels(m_picker, 300), area.bottom());
    }

    // The keys of the picker, with candidates listed.
    void keys_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("emptyList");
        QTest::addColumn<QString>("to");
        QTest::newRow("& in the search box") << "txtEnter" << int(Qt::Key_Ampersand) << false << "lstBeiXuan";
        QTest::newRow("' in the count") << "txtValue" << int(Qt::Key_Apostrophe) << false << "lstBeiXuan";
        QTest::newRow("Down in the search box") << "txtEnter" << int(Qt::Key_Down) << false << "lstBeiXuan";
        QTest::newRow("Up in the before-count") << "txtNum1" << int(Qt::Key_Up) << false << "lstBeiXuan";
        QTest::newRow("Up, no candidates") << "txtNum1" << int(Qt::Key_Up) << true << "txtNum1";
        QTest::newRow("Space in a price") << "txtChuKuJia" << int(Qt::Key_Space) << false << "txtEnter";
    }
    void keys()
    {
        QFETCH(QString, box);
        QFETCH(int, key);
        QFETCH(bool, emptyList);
        QFETCH(QString, to);
        open();
        type(QStringLiteral("amx"));
        m_picker->pressEnter();
        QCOMPARE(m_picker->lstBeiXuan->count(), 2);
        if (emptyList)
            m_picker->lstBeiXuan->clear();
        auto* w = m_picker->findChild<QLineEdit*>(box);
        QVERIFY(w);
        w->setFocus();
        const QString before = w->text();
        const char ch = key == Qt::Key_Ampersand ? '&' : key == Qt::Key_Apostrophe ? '\'' : key == Qt::Key_Space ? ' ' : 0;
        if (ch)
            QTest::keyClick(w, ch);
        else
            QTest::keyClick(w, Qt::Key(key));
        QCOMPARE(m_picker->focusWidget()->objectName(), to);
        if (key == Qt::Key_Up || key == Qt::Key_Space)
            QCOMPARE(w->text(), before); // used up, not typed
    }

    // The window's "+" opens the picker, and so does the line check of a count without lines
    // (the opener of kind 1); Esc closes it and the window edits again.
    void openers()
    {
        RegisterItemPickers();
        RegisterStockTakingPicker();
        m_w = std::make_unique<fCHkcpd>(db());
        m_w->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_w.get()));
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        m_w->cboKF()->setEditText(QStringLiteral("01"));
        markSignOffs();
        QTest::mouseClick(m_w->cmdNew(), Qt::LeftButton);
        QVERIFY(!m_handed);
        m_picker = fAddToGrdpd::instance(false);
        QVERIFY(m_picker && m_picker->isVisible());
        QCOMPARE(m_picker->stockTaking(), m_w.get());
        QVERIFY(QTest::qWaitForWindowActive(m_picker));
        QTest::keyClick(m_picker->txtEnter, Qt::Key_Escape);
        QTRY_VERIFY(!m_picker);
        QVERIFY(m_w->bEdit());

        grid().setRow(1);
        grid().setCol(fCHkcpd::ColCode);
        m_w->lineGrid().EnterCell();
        QLineEdit* code = m_w->lineGrid().txtBianMa();
        QVERIFY(code->isVisible());
        QTest::keyClick(code, '+');
        m_picker = fAddToGrdpd::instance(false);
        QVERIFY(m_picker && m_picker->isVisible());
        QVERIFY(!m_picker->isModal());
        UnloadStockTakingPicker();
        QTRY_VERIFY(!m_picker);
        QVERIFY(m_w->bEdit());
    }
};

QTEST_MAIN(tst_fAddToGrdpd)
#include "tst_faddtogrdpd.moc"
