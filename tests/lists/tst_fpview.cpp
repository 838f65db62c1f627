// The list viewer as a window, offscreen: the cell formats, paging with both buttons at the
// page edges, 行数 and 全部 with their bad answers and limits, the double-click routes (a
// stand-in document window, the four-character rule, units, catalogue mode), the reload of the
// source shown, ShowQueryView's routing name, and 网络联机用户 through the real main menu.
#include "alerts/AlertRecord.h"
#include "data/shareddata.h"
#include "widgets/documentlookup.h"
#include "widgets/listfill.h"
#include "widgets/windowlook.h"
#include "lists/fPView.h"
#include "lists/listprinting.h"
#include "lists/listrouting.h"
#include "lists/queryview.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/print/jobwatch.h"
#include "platform/print/print.h"
#include "platform/print/spooler.h"
#include "platform/runtime/dates.h"
#include "platform/ui/datacontrol.h"
#include "platform/ui/messageboxscript.h"
#include "shell/core/fmenu.h"
#include "shell/top/fMain.h"
#include "shell/top/listhooks.h"
#include "shell/top/mainmenu.h"
#include "support/testhelpers.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using alerts::AlertRecord;
using lists::fPView;
using ui::Answer;
using ui::MessageBoxScript;

namespace {

// The paint events a widget gets while it lives.
struct PaintCount : QObject {
    explicit PaintCount(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
    int count = 0;
};

void addRooms(dao::Database& db, int n, int from = 1)
{
    db.beginTrans();
    for (int i = from; i < from + n; ++i)
        db.execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\", \"位置\") VALUES (?, ?, ?)"),
                   {QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("第%1号药品库房").arg(i),
                    QStringLiteral("二楼东侧第%1排货架").arg(i % 17)});
    db.commitTrans();
}

QStringList column(const QTreeWidget* list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

QString room(int i)
{
    return QStringLiteral("R%1").arg(i, 5, 10, QLatin1Char('0'));
}

// A document window reduced to what FindDocument needs: its list of documents.
class StandInDocument : public widgets::DocumentBrowser {
public:
    ui::DataControl Dta;
    bool editing = false;
    ui::DataControl& dataControl() override { return Dta; }
    bool& bEdit() override { return editing; }
    void DoSplash() override {}
};

// Clicks `button`, which opens a list's preview as the clerk sees it (no print script), and
// presses the preview's 打印 there: what it asked (否 the default) and whether the print dialog
// then opened (it is closed unanswered); false when no preview opened.
struct PreviewPrint {
    bool previewed = false;
    QStringList asked;
    bool dialog = false;
};
PreviewPrint printFromPreview(QPushButton* button, bool asks)
{
    PreviewPrint out;
    QTimer::singleShot(0, qApp, [&] {
        auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!window)
            return;
        out.previewed = true;
        QTimer::singleShot(0, qApp, [&out] {
            if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                out.dialog = true;
                d->reject();
            }
        });
        {
            MessageBoxScript boxes;
            if (asks)
                boxes.acceptDefault();
            for (QPushButton* b : window->findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("打印 &P"))
                    b->click();
            for (const ui::ShownBox& box : boxes.shown())
                out.asked << box.text;
        }
        window->reject();
    });
    QTest::mouseClick(button, Qt::LeftButton);
    return out;
}

} // namespace

class tst_fPView : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SharedDataFile> m_file;
    dao::Database& db() { return m_file->db(); }

    fPView* listTable(const QString& sql, const QString& name = QString())
    {
        fPView* v = fPView::instance();
        v->resize(1000, 700);
        v->setStitle(QStringLiteral("库房资料"));
        v->rName = name;
        auto rs = db().openRecordset(sql, dao::RecordsetType::Snapshot);
        v->doFill(true, rs.get());
        return v;
    }

private slots:
    void initTestCase() { test::useScriptedBoxes(); }

    void init()
    {
        m_file = std::make_unique<test::SharedDataFile>();
        test::clearAlerts();
    }

    void cleanup()
    {
        delete fPView::loaded();
        lists::ClearListRoutes();
        shell::MenuCommandHooks::instance().clear();
        shell::MenuHooks() = {};
        m_file.reset();
    }

    // Every rule of the cell formats, the first column never formatted, Null empty.
    void formats()
    {
        db().execute(QStringLiteral("CREATE TABLE \"格式\" (\"首列\" DOUBLE, \"售价\" DOUBLE, \"单价\" DOUBLE, \"数量\" DOUBLE, "
                                    "\"是操作员\" BOOLEAN, \"性别\" BOOLEAN, \"PWD\" TEXT, \"行数\" INTEGER, \"备注\" TEXT, "
                                    "\"进货日期\" DATETIME, \"金额\" CURRENCY, \"零售单价\" DOUBLE)"));
        db().execute(QStringLiteral("INSERT INTO \"格式\" VALUES (12.5, 12.5, 12.5, 3, 1, 1, 'x', 7, NULL, "
                                    "'2024-02-29 00:00:00', 2.005, 1)"));
        db().execute(QStringLiteral("INSERT INTO \"格式\" VALUES (3, 0.1, 2, 2.5, 0, 0, NULL, NULL, '注', NULL, NULL, NULL)"));
        fPView* v = listTable(QStringLiteral("SELECT * FROM \"格式\""));
        QCOMPARE(v->Lvw->columnCount(), 12);
        QTreeWidgetItem* a = v->Lvw->topLevelItem(0);
        QTreeWidgetItem* b = v->Lvw->topLevelItem(1);
        const QStringList first = {"12.5", "12.50", "12.500", "3", "是", "女", "隐藏", "7", "",
                                   rt::ShortDateText(QDate(2024, 2, 29)), "2.01", "1.000"};
        const QStringList second = {"3", "0.10", "2.000", "2.5", "否", "男", "", "", "注", "", "", ""};
        for (int c = 0; c < 12; ++c) {
            QCOMPARE(a->text(c), first[c]);
            QCOMPARE(b->text(c), second[c]);
        }
        QCOMPARE(fPView::rowKey(a), QStringLiteral("12.5"));
        QCOMPARE(widgets::HiddenColumns().size(), 13);
    }

    // Field 0 hidden: the row's text comes from the next field, its key stays field 0; in
    // catalogue mode the key is field 1. The tooltip in force when a page fills decides.
    void keysAndHiddenColumns()
    {
        addRooms(db(), 3);
        fPView* v = listTable(QStringLiteral("SELECT * FROM \"库房资料\""));
        widgets::HiddenColumns()[0] = true;
        v->doListFill();
        QCOMPARE(v->Lvw->headerItem()->text(0), QStringLiteral("名称"));
        QCOMPARE(v->Lvw->topLevelItem(0)->text(0), QStringLiteral("第1号药品库房"));
        QCOMPARE(fPView::rowKey(v->Lvw->topLevelItem(0)), room(1));
        v->Lvw->setToolTip(lists::CatalogueListTip);
        QVERIFY(v->catalogueMode());
        v->doListFill();
        QCOMPARE(fPView::rowKey(v->Lvw->topLevelItem(0)), QStringLiteral("第1号药品库房"));
    }

    // 150, 100 and 101 rows with both buttons clicked.
    void paging_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("150") << 150;
        QTest::newRow("100") << 100;
        QTest::newRow("101") << 101;
    }
    void paging()
    {
        QFETCH(int, rows);
        addRooms(db(), rows);
        fPView* v = listTable(QStringLiteral("SELECT * FROM \"库房资料\" ORDER BY \"编号\""));
        QVERIFY(QTest::qWaitForWindowExposed(v));
        QCOMPARE(v->Lvw->topLevelItemCount(), 100);
        QCOMPARE(v->Lvw->topLevelItem(0)->text(0), room(1));
        QCOMPARE(v->cmdNext->isEnabled(), rows > 100);
        QVERIFY(!v->cmdPre->isEnabled());
        if (rows == 100)
            return;
        QTest::mouseClick(v->cmdNext, Qt::LeftButton);
        QCOMPARE(v->Lvw->topLevelItemCount(), rows - 100);
        QCOMPARE(v->Lvw->topLevelItem(0)->text(0), room(101));
        QVERIFY(!v->cmdNext->isEnabled());
        QVERIFY(v->cmdPre->isEnabled());
        QTest::mouseClick(v->cmdPre, Qt::LeftButton);
        QCOMPARE(v->Lvw->topLevelItemCount(), 100);
        QCOMPARE(v->Lvw->topLevelItem(99)->text(0), room(100));
        // Back on the first page 上一页 is off at once; 下一页 on again.
        QVERIFY(!v->cmdPre->isEnabled());
        QVERIFY(v->cmdNext->isEnabled());
        // Straight calls past the ends change nothing.
        v->cmdPre_Click();
        QCOMPARE(v->pageStart(), 0);
        v->cmdNext_Click();
        v->cmdNext_Click();
        QCOMPARE(v->pageStart(), 100);
    }

    // A page whose figures are wider than the first page's shows them whole, forward and back
    // again; columns never narrow while paging.
    void figuresWholeOnEveryPage()
    {
        db().execute(QStringLiteral("CREATE TABLE \"货值\" (\"编号\" INTEGER, \"进价合计\" DOUBLE, \"备注\" TEXT)"));
        for (int i = 1; i <= 250; ++i)
            db().execute(QStringLiteral("INSERT INTO \"货值\" VALUES (?, ?, '')"), {i, i <= 100 ? 1.5 : 24051234.5 * i});
        fPView* v = listTable(QStringLiteral("SELECT * FROM \"货值\" ORDER BY \"编号\""));
        QVERIFY(QTest::qWaitForWindowExposed(v));
        const int firstWidth = v->Lvw->columnWidth(1);
        const auto whole = [&] {
            const QFontMetrics fm(v->Lvw->font());
            for (int i = 0; i < v->Lvw->topLevelItemCount(); ++i) {
                QTreeWidgetItem* item = v->Lvw->topLevelItem(i);
                if (fm.horizontalAdvance(item->text(1)) + 6 > v->Lvw->columnWidth(1))
                    return item->text(1);
            }
            return QString();
        };
        // The wider page is drawn once, its columns already widened, and the view takes in its
        // new width. (The click itself may paint what its focus moved.)
        PaintCount paints(v->Lvw->viewport());
        QTest::mouseClick(v->cmdNext, Qt::LeftButton);
        paints.count = 0;
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(paints.count, 1);
        QCOMPARE(v->Lvw->horizontalScrollBar()->maximum(),
                 std::max(0, v->Lvw->header()->length() - v->Lvw->viewport()->width()));
        QVERIFY(v->Lvw->topLevelItem(0)->text(1).startsWith(QStringLiteral("2429174684")));
        QCOMPARE(whole(), QString());
        QVERIFY(v->Lvw->columnWidth(1) > firstWidth);
        QTest::mouseClick(v->cmdNext, Qt::LeftButton);
        QCOMPARE(whole(), QString());
        const int widest = v->Lvw->columnWidth(1);
        QTest::mouseClick(v->cmdPre, Qt::LeftButton);
        QTest::mouseClick(v->cmdPre, Qt::LeftButton);
        QCOMPARE(v->Lvw->columnWidth(1), widest);
    }

    // Figures as wide as the first page's keep the columns as they are: paging does not make
    // them jump.
    void figuresThatFitKeepTheirColumns()
    {
        db().execute(QStringLiteral("CREATE TABLE \"货值\" (\"编号\" INTEGER, \"进价合计\" DOUBLE, \"进货日期\" TEXT)"));
        for (int i = 1; i <= 250; ++i)
            db().execute(QStringLiteral("INSERT INTO \"货值\" VALUES (?, ?, ?)"),
                         {i, 1000 + (i * 37) % 9000 + 0.25, QStringLiteral("2025-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'))});
        fPView* v = listTable(QStringLiteral("SELECT * FROM \"货值\" ORDER BY \"编号\""));
        QVERIFY(QTest::qWaitForWindowExposed(v));
        const QList<int> first = {v->Lvw->columnWidth(0), v->Lvw->columnWidth(1), v->Lvw->columnWidth(2)};
        for (QPushButton* b : {v->cmdNext, v->cmdNext, v->cmdPre}) {
            QTest::mouseClick(b, Qt::LeftButton);
            QCOMPARE(QList<int>({v->Lvw->columnWidth(0), v->Lvw->columnWidth(1), v->Lvw->columnWidth(2)}), first);
        }
    }

    // A page as long as the one shown takes the place of its rows: the view repaints the rows
    // once and neither its header nor its scroll bars. As after emptying the list, no row is
    // picked and the page shows from its top; sorted by a column, the new rows fall into place.
    void pageTakesThePlaceOfTheRows()
    {
        addRooms(db(), 300);
        fPView* v = listTable(QStringLiteral("SELECT * FROM \"库房资料\" ORDER BY \"编号\""));
        QVERIFY(QTest::qWaitForWindowExposed(v));
        const auto settle = [] {
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
        };
        settle();
        // The first click takes the focus from the list, which repaints what shows it.
        QTest::mouseClick(v->cmdNext, Qt::LeftButton);
        settle();
        PaintCount rows(v->Lvw->viewport());
        PaintCount header(v->Lvw->header()->viewport());
        PaintCount bar(v->Lvw->verticalScrollBar());
        QTest::mouseClick(v->cmdNext, Qt::LeftButton);
        settle();
        QCOMPARE(rows.count, 1);
        QCOMPARE(header.count, 0);
        QCOMPARE(bar.count, 0);
        QCOMPARE(v->Lvw->topLevelItemCount(), 100);
        QCOMPARE(column(v->Lvw, 0).first(), room(201));
        QCOMPARE(column(v->Lvw, 0).last(), room(300));
        QCOMPARE(fPView::rowKey(v->Lvw->topLevelItem(99)), room(300));

        v->Lvw->setCurrentItem(v->Lvw->topLevelItem(60));
        v->Lvw->scrollToItem(v->Lvw->topLevelItem(99));
        QVERIFY(v->Lvw->verticalScrollBar()->value() > 0);
        QTest::mouseClick(v->cmdPre, Qt::LeftButton);
        QCOMPARE(v->Lvw->currentItem(), nullptr);
        QVERIFY(v->Lvw->selectedItems().isEmpty());
        QCOMPARE(v->Lvw->verticalScrollBar()->value(), 0);
        QCOMPARE(column(v->Lvw, 0).first(), room(101));

        v->Lvw->setSortingEnabled(true);
        v->Lvw->sortItems(0, Qt::DescendingOrder);
        QTest::mouseClick(v->cmdNext, Qt::LeftButton);
        QCOMPARE(column(v->Lvw, 0).first(), room(300));
        QCOMPARE(column(v->Lvw, 0).last(), room(201));
        QCOMPARE(fPView::rowKey(v->Lvw->topLevelItem(0)), room(300));
    }

    // 行数: the answer's leading number, halves to even; 1 or less (also empty, cancel,
    // letters) changes nothing; more than 20000 gives 20000. The new size reloads the list.
    void listCount_data()
    {
        QTest::addColumn<QString>("answer"); // "<cancel>" presses Cancel
        QTest::addColumn<int>("size");
        QTest::newRow("empty") << "" << 100;
        QTest::newRow("cancel") << "<cancel>" << 100;
        QTest::newRow("letters") << "abc" << 100;
        QTest::newRow("0") << "0" << 100;
        QTest::newRow("1") << "1" << 100;
        QTest::newRow("2.5") << "2.5" << 2;
        QTest::newRow("1.5") << "1.5" << 2;
        QTest::newRow("7 rows") << "7行" << 7;
        QTest::newRow("40000") << "40000" << 20000;
    }
    void listCount()
    {
        QFETCH(QString, answer);
        QFETCH(int, size);
        addRooms(db(), 30);
        fPView* v = listTable(QStringLiteral("SELECT * FROM \"库房资料\" ORDER BY \"编号\""));
        v->cmdNext_Click(); // a later page: a new size starts again from the first row
        MessageBoxScript script;
        if (answer == QLatin1String("<cancel>"))
            script.answer(Answer::Cancel);
        else
            script.answerInput(answer);
        QTest::mouseClick(v->cmdListCount, Qt::LeftButton);
        QCOMPARE(script.shown().size(), 1);
        QCOMPARE(script.shown().first().text, QStringLiteral("请输入列表数目:"));
        QCOMPARE(script.shown().first().defaultText, QStringLiteral("100"));
        QCOMPARE(v->pageSize(), size);
        QCOMPARE(v->Lvw->topLevelItemCount(), size == 100 ? 30 : std::min(size, 30));
        QVERIFY(test::alertTexts().isEmpty());
    }

    // 全部 at 20000 rows on one page (the size kept for the next list); at 20001 the alert and
    // nothing changes; on an empty list nothing at all.
    void all()
    {
        addRooms(db(), 20001);
        fPView* v = listTable(QStringLiteral("SELECT * FROM \"库房资料\" WHERE \"编号\" <> 'R00001' ORDER BY \"编号\""));
        QTest::mouseClick(v->cmdAll, Qt::LeftButton);
        QCOMPARE(v->pageSize(), 20000);
        QCOMPARE(v->Lvw->topLevelItemCount(), 20000);
        QVERIFY(!v->cmdNext->isEnabled());
        QVERIFY(test::alertTexts().isEmpty());

        v = listTable(QStringLiteral("SELECT * FROM \"库房资料\" ORDER BY \"编号\""));
        QCOMPARE(v->Lvw->topLevelItemCount(), 20000);
        QVERIFY(v->cmdNext->isEnabled());
        v->cmdNext_Click();
        QCOMPARE(v->Lvw->topLevelItemCount(), 1);
        QTest::mouseClick(v->cmdAll, Qt::LeftButton);
        QCOMPARE(test::alertTexts(), QStringList{QStringLiteral("列表内容太多")});
        QCOMPARE(AlertRecord::entries().last().sound, 102);
        QCOMPARE(AlertRecord::entries().last().duration, 3000);
        QCOMPARE(v->Lvw->topLevelItemCount(), 1);
        QCOMPARE(v->pageStart(), 20000);

        test::clearAlerts();
        v = listTable(QStringLiteral("SELECT * FROM \"库房资料\" WHERE 0"));
        QCOMPARE(v->Lvw->columnCount(), 0);
        QCOMPARE(v->Lvw->topLevelItemCount(), 0);
        v->cmdAll_Click();
        v->cmdNext_Click();
        v->cmdPre_Click();
        QCOMPARE(v->Lvw->topLevelItemCount(), 0);
        QCOMPARE(v->pageSize(), 20000);
        QVERIFY(test::alertTexts().isEmpty());
    }

    // A document list: a number the window still has opens it; one it no longer has gives
    // FindDocument's alert and the viewer's, and the window is not brought forward.
    void documentRoute()
    {
        for (const char* n : {"RK001", "RK'002"})
            db().execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\") VALUES (?, ?)"),
                         {QString::fromUtf8(n), QDate(2026, 3, 9)});
        StandInDocument window;
        auto browse = db().openRecordset(QStringLiteral("SELECT * FROM \"入库资料\" WHERE \"单号\" = 'RK001'"),
                                         dao::RecordsetType::Dynaset);
        window.Dta.setRecordset(browse.get());
        int shown = 0;
        lists::RegisterDocumentRoute(QStringLiteral("入库资料"), [&] { return &window; }, [&] { ++shown; });

        fPView* v = listTable(QStringLiteral("SELECT * FROM \"入库资料\" ORDER BY \"单号\""), QStringLiteral("入库资料"));
        v->Lvw->setToolTip(lists::DocumentListTip);
        QVERIFY(QTest::qWaitForWindowExposed(v));
        v->Lvw_DblClick(); // no row selected: nothing
        QCOMPARE(shown, 0);

        // In key order "RK'002" comes first; the window has only RK001.
        QTreeWidgetItem* first = v->Lvw->topLevelItem(1);
        QCOMPARE(fPView::rowKey(first), QStringLiteral("RK001"));
        const QPoint at = v->Lvw->visualItemRect(first).center();
        // A double-click as the mouse makes it: the press that picks the row, then the second.
        QTest::mousePress(v->Lvw->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(v->Lvw->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(shown, 1);
        QVERIFY(test::alertTexts().isEmpty());

        v->Lvw->setCurrentItem(v->Lvw->topLevelItem(0));
        v->Lvw_DblClick();
        QCOMPARE(shown, 1);
        QCOMPARE(test::alertTexts(),
                 QStringList({QStringLiteral("没有找到单据 'RK'002' ！"), QStringLiteral("没有找到单号'RK'002'")}));
        QCOMPARE(AlertRecord::entries().last().sound, 102);
    }

    // Record windows: a key of four characters or fewer sends the second column, a longer one
    // the key; a unit always its name; catalogue mode the drug catalogue with field 1; a list
    // with no route nothing.
    void recordRoutes_data()
    {
        QTest::addColumn<QString>("rName");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("catalogue");
        QTest::addColumn<QString>("target"); // route that must be asked
        QTest::addColumn<QString>("key");
        QTest::newRow("short code") << "库房资料" << "SELECT '01' AS \"编号\", '西药库' AS \"名称\"" << false
                                    << "库房资料" << "西药库";
        QTest::newRow("four characters") << "库房资料" << "SELECT 'A001' AS \"编号\", '中药库' AS \"名称\"" << false
                                         << "库房资料" << "中药库";
        QTest::newRow("five characters") << "分销客户" << "SELECT 'K0001' AS \"编号\", '客户甲' AS \"名称\"" << false
                                         << "分销客户" << "K0001";
        QTest::newRow("unit") << "计量单位" << "SELECT '盒' AS \"名称\", '纸盒包装' AS \"备注\"" << false << "计量单位"
                              << "盒";
        QTest::newRow("stock") << "FCKC" << "SELECT '01|0101001|B1|1.5' AS \"Index\", '01' AS \"库房\"" << false
                               << "FCKC" << "01|0101001|B1|1.5";
        QTest::newRow("catalogue") << "入库药品" << "SELECT 'RK1' AS \"单号\", '0101001' AS \"编号\"" << true
                                   << "药品名录" << "0101001";
        QTest::newRow("catalogue over master") << "库房资料" << "SELECT '01' AS \"单号\", '0101001' AS \"编号\""
                                               << true << "药品名录" << "0101001";
        QTest::newRow("line table") << "入库药品" << "SELECT 'RK1' AS \"单号\", '0101001' AS \"编号\"" << false << ""
                                    << "";
        QTest::newRow("no name") << "" << "SELECT 'ABCDEF' AS \"编号\", 'x' AS \"名称\"" << false << "" << "";
    }
    void recordRoutes()
    {
        QFETCH(QString, rName);
        QFETCH(QString, sql);
        QFETCH(bool, catalogue);
        QFETCH(QString, target);
        QFETCH(QString, key);
        QStringList asked;
        int shown = 0;
        for (const QString name : {"库房资料", "分销客户", "计量单位", "FCKC", "药品名录", "Users"}) {
            lists::RegisterFindBanHaoRoute(
                name, [&asked, name](const QString& k) { asked << name + ":" + k; return k != QLatin1String("x"); },
                [&] { ++shown; });
        }
        fPView* v = fPView::instance();
        v->Lvw->setToolTip(catalogue ? lists::CatalogueListTip : lists::MasterListTip);
        v->setStitle(QStringLiteral("列表"));
        v->rName = rName;
        auto rs = db().openRecordset(sql, dao::RecordsetType::Snapshot);
        v->doFill(true, rs.get());
        v->Lvw->setCurrentItem(v->Lvw->topLevelItem(0));
        v->Lvw_DblClick();
        if (target.isEmpty()) {
            QVERIFY(asked.isEmpty());
            QCOMPARE(shown, 0);
        } else {
            QCOMPARE(asked, QStringList{target + ":" + key});
            QCOMPARE(shown, 1);
        }
        QVERIFY(test::alertTexts().isEmpty());
    }

    // doFill(true, r) reads r's rows afresh and leaves r on its row; 刷新 and 行数 read the
    // source shown again, not the table named by rName.
    void reloadReadsTheSourceShown()
    {
        addRooms(db(), 12);
        auto rs = db().openRecordset(QStringLiteral("SELECT * FROM \"库房资料\" WHERE \"编号\" > ? ORDER BY \"编号\""),
                                     dao::RecordsetType::Dynaset, {room(10)});
        rs->moveLast();
        fPView* v = fPView::instance();
        v->setStitle(QStringLiteral("部分库房"));
        v->rName = QStringLiteral("入库药品");
        v->doFill(true, rs.get());
        QCOMPARE(rs->field(QStringLiteral("编号")).toString(), room(12));
        QCOMPARE(column(v->Lvw, 0), QStringList({room(11), room(12)}));

        addRooms(db(), 1, 13);
        shell::RegisterListViewerHooks();
        shell::fmenu::instance().mnuRrush_Click();
        QCOMPARE(column(v->Lvw, 0), QStringList({room(11), room(12), room(13)}));
        QCOMPARE(v->Lvw->headerItem()->text(0), QStringLiteral("编号"));

        // doFill(false) is the table rName.
        v->rName = QStringLiteral("计量单位");
        db().execute(QStringLiteral("INSERT INTO \"计量单位\" (\"名称\") VALUES ('盒')"));
        v->doFill(false);
        QCOMPARE(column(v->Lvw, 0), QStringList{"盒"});
        // A source that cannot be opened leaves the list as it was.
        v->rName = QStringLiteral("没有的表");
        v->doFill(false);
        QCOMPARE(column(v->Lvw, 0), QStringList{"盒"});
        shell::fmenu::destroy();
    }

    // ShowQueryView: the routing name given, or none; bound values; a bad query reported.
    void queryView()
    {
        addRooms(db(), 3);
        fPView* v = listTable(QStringLiteral("SELECT * FROM \"入库资料\""), QStringLiteral("入库资料"));
        QVERIFY(lists::ShowQueryView(QStringLiteral("SELECT \"编号\", \"名称\" FROM \"库房资料\" WHERE \"编号\" <> ?"),
                                     QStringLiteral("库存药品明细表"), {room(2)}, QStringLiteral("FCKC")));
        QCOMPARE(v->rName, QStringLiteral("FCKC"));
        QCOMPARE(v->title(), QStringLiteral("库存药品明细表"));
        QCOMPARE(v->LblTitle[1]->text(), QStringLiteral("库存药品明细表"));
        QCOMPARE(v->Lvw->property("Tag").toString(), QStringLiteral("库存药品明细表"));
        QCOMPARE(column(v->Lvw, 0), QStringList({room(1), room(3)}));
        QVERIFY(lists::ShowQueryView(QStringLiteral("SELECT * FROM \"NetUser\""), QStringLiteral("空")));
        QCOMPARE(v->rName, QString());
        QCOMPARE(v->Lvw->topLevelItemCount(), 0);

        QVERIFY(!lists::ShowQueryView(QStringLiteral("SELECT * FROM \"没有的表\""), QStringLiteral("错")));
        QCOMPARE(test::alertTexts().size(), 1);
        QCOMPARE(v->title(), QStringLiteral("空"));
    }

    // The buttons hand the list to the print front and the preview through their hooks; 所选
    // only the selected rows; 导出 stays off until export is there.
    void printHooks()
    {
        addRooms(db(), 5);
        fPView* v = listTable(QStringLiteral("SELECT \"编号\", \"名称\" FROM \"库房资料\" ORDER BY \"编号\""));
        QVERIFY(!v->CmdToOut->isEnabled());
        QStringList calls;
        fPView::printListHook = [&](bool preview, QTreeWidget* list, const QString& title, const QString&) {
            calls << QStringLiteral("list:%1:%2:%3").arg(preview).arg(list->topLevelItemCount()).arg(title);
        };
        fPView::printCollectionHook = [&](bool preview, const QStringList& names, const QStringList& values,
                                          const QString& title, int kind, const QString&) {
            calls << QStringLiteral("sel:%1:%2:%3:%4:%5").arg(preview).arg(names.join(',')).arg(values.join(',')).arg(title).arg(kind);
        };
        fPView::printAllHook = [&](std::shared_ptr<lists::RecordPages> pages, const QString& title) {
            calls << QStringLiteral("all:%1:%2:%3").arg(pages->count()).arg(pages->page(4, 10).value(0).value(0).toString()).arg(title);
        };
        v->Lvw->setSelectionMode(QAbstractItemView::MultiSelection);
        v->Lvw->topLevelItem(3)->setSelected(true);
        v->Lvw->topLevelItem(1)->setSelected(true);
        QTest::mouseClick(v->cmdPrV, Qt::LeftButton);
        QTest::mouseClick(v->cmdPrint, Qt::LeftButton);
        QTest::mouseClick(v->cmdSet, Qt::LeftButton);
        QTest::mouseClick(v->cmdPrintAll, Qt::LeftButton);
        QCOMPARE(calls, QStringList({"list:1:5:库房资料", "list:0:5:库房资料",
                                     "sel:1:编号,名称:R00002,第2号药品库房,R00004,第4号药品库房:库房资料:1",
                                     "all:5:R00005:库房资料"}));
        fPView::printListHook = {};
        fPView::printCollectionHook = {};
        fPView::printAllHook = {};
    }

    // 打印 of a list whose last print has not all come out (its printer does not answer) asks
    // first, 否 the default, and 否 prints nothing; so does the 打印 of the list's preview, where
    // no print dialog opens then. Once the watch saw the printer print it, 打印 prints without a
    // word.
    void printAgainAsksFirst()
    {
        addRooms(db(), 5);
        lists::RegisterListPrinting();
        fPView* v = listTable(QStringLiteral("SELECT \"编号\", \"名称\" FROM \"库房资料\" ORDER BY \"编号\""));
        const print::PrintChoice kept = print::CurrentChoice();
        print::SpoolerScript spooler({QStringLiteral("LISTQ")});
        QVERIFY(print::UsePrinter(QStringLiteral("LISTQ")));
        spooler.setAnswering(QStringLiteral("LISTQ"), false);
        const QString question = QStringLiteral("上次打印的“库房资料”还没有全部打出，再打印一次吗？");
        QTest::mouseClick(v->cmdPrint, Qt::LeftButton);
        QCOMPARE(spooler.jobs().size(), 1);
        {
            MessageBoxScript boxes;
            boxes.acceptDefault();
            QTest::mouseClick(v->cmdPrint, Qt::LeftButton);
            QCOMPARE(boxes.shown().size(), 1);
            QCOMPARE(boxes.shown().first().text, question);
            QCOMPARE(boxes.shown().first().buttons, ui::YesNo);
            QCOMPARE(boxes.shown().first().answer, Answer::No);
        }
        QCOMPARE(spooler.jobs().size(), 1);

        // The preview, as the clerk sees it (no print script): its 打印 asks before its print
        // dialog.
        const PreviewPrint preview = printFromPreview(v->cmdPrV, true);
        QVERIFY(preview.previewed);
        QCOMPARE(preview.asked, QStringList{question});
        QVERIFY(!preview.dialog);
        QCOMPARE(spooler.jobs().size(), 1);

        spooler.setAnswering(QStringLiteral("LISTQ"), true); // it prints what it held
        print::JobWatch::instance().lookNow();                 // and the watch's next look sees it
        {
            MessageBoxScript boxes;
            QTest::mouseClick(v->cmdPrint, Qt::LeftButton);
            QVERIFY(boxes.shown().isEmpty());
        }
        QCOMPARE(spooler.jobs().size(), 2);
        print::SetChoice(kept);
        fPView::printListHook = {};
        fPView::printCollectionHook = {};
    }

    // A list's print is known by its title, the statement its rows come from and which rows
    // are printed: while the printer holds the print of the page shown, 打印 of that page again
    // asks, but 打印 of the next page, of 全部 or of a list of other rows under the same title
    // does not, nor does 打印 in the preview of 所选 (its print dialog opens at once).
    void printAgainKnowsWhatIsPrinted()
    {
        addRooms(db(), 150);
        lists::RegisterListPrinting();
        fPView* v = listTable(QStringLiteral("SELECT \"编号\", \"名称\" FROM \"库房资料\" ORDER BY \"编号\""));
        QCOMPARE(v->Lvw->topLevelItemCount(), 100);
        const print::PrintChoice kept = print::CurrentChoice();
        print::SpoolerScript spooler({QStringLiteral("LISTQ")});
        QVERIFY(print::UsePrinter(QStringLiteral("LISTQ")));
        spooler.setAnswering(QStringLiteral("LISTQ"), false);
        const QString question = QStringLiteral("上次打印的“库房资料”还没有全部打出，再打印一次吗？");
        // 打印 clicked: the questions it asked (否 the default), and whether a job went.
        using Outcome = QPair<QStringList, bool>;
        const auto clickPrint = [&](QPushButton* button, bool asks = false) {
            MessageBoxScript boxes;
            if (asks)
                boxes.acceptDefault();
            const qsizetype before = spooler.jobs().size();
            QTest::mouseClick(button, Qt::LeftButton);
            QStringList asked;
            for (const ui::ShownBox& box : boxes.shown())
                asked << box.text;
            return Outcome(asked, spooler.jobs().size() > before);
        };
        QCOMPARE(clickPrint(v->cmdPrint), Outcome({}, true)); // page 1
        QCOMPARE(clickPrint(v->cmdPrint, true), Outcome({question}, false)); // page 1 again
        QTest::mouseClick(v->cmdNext, Qt::LeftButton);
        QCOMPARE(v->Lvw->topLevelItemCount(), 50);
        QCOMPARE(clickPrint(v->cmdPrint), Outcome({}, true)); // page 2
        QTest::mouseClick(v->cmdAll, Qt::LeftButton);
        QCOMPARE(v->Lvw->topLevelItemCount(), 150);
        QCOMPARE(clickPrint(v->cmdPrint), Outcome({}, true)); // 全部
        QCOMPARE(clickPrint(v->cmdPrint, true), Outcome({question}, false));

        // 所选 of the whole list: its preview's 打印 goes straight to its print dialog.
        v->Lvw->setSelectionMode(QAbstractItemView::MultiSelection);
        v->Lvw->topLevelItem(3)->setSelected(true);
        v->Lvw->topLevelItem(120)->setSelected(true);
        const PreviewPrint selected = printFromPreview(v->cmdSet, false);
        QVERIFY(selected.previewed);
        QCOMPARE(selected.asked, QStringList());
        QVERIFY(selected.dialog);

        // Other rows under the same title.
        v = listTable(QStringLiteral("SELECT \"编号\", \"名称\" FROM \"库房资料\" WHERE \"编号\" <= 'R00010' ORDER BY \"编号\""));
        QCOMPARE(v->Lvw->topLevelItemCount(), 10);
        QCOMPARE(clickPrint(v->cmdPrint), Outcome({}, true));
        print::SetChoice(kept);
        fPView::printListHook = {};
        fPView::printCollectionHook = {};
    }

    // 网络联机用户 through the real main menu lists the NetUser rows in the viewer, a child of
    // the main window's work area.
    void netUsersThroughTheMenu()
    {
        db().execute(QStringLiteral("INSERT INTO \"NetUser\" (\"UserName\", \"Time\", \"Computer\") VALUES (?, ?, ?)"),
                     {QStringLiteral("张三"), QDateTime(QDate(2026, 3, 9), QTime(8, 30)), QStringLiteral("前台电脑")});
        shell::fMain main;
        main.resize(1024, 700);
        shell::RegisterListViewerHooks();
        main.mnuNetUser->trigger();
        fPView* v = fPView::loaded();
        QVERIFY(v);
        QCOMPARE(main.mdiArea()->subWindowList().size(), 1);
        QCOMPARE(main.mdiArea()->subWindowList().first()->widget(), v);
        QCOMPARE(v->title(), QStringLiteral("网络联机用户"));
        QCOMPARE(v->Lvw->headerItem()->text(2), QStringLiteral("登陆计算机名称"));
        QCOMPARE(column(v->Lvw, 0), QStringList{QStringLiteral("张三")});
        QCOMPARE(column(v->Lvw, 2), QStringList{QStringLiteral("前台电脑")});
        QCOMPARE(widgets::CurrentListView().data(), v->Lvw);
        delete v;
    }

    // A clerk at the keyboard in the work area, the list picked by a click: Down and Enter open
    // the row's document as the double-click does, and Alt+P, Alt+S and Alt+L press the viewer's
    // 打印, 所选 and 列表项 instead of only moving the focus to them (the main menu's 销售, 系统
    // and 连锁 claim the same letters).
    void keyboardInTheWorkArea()
    {
        for (const char* n : {"RK001", "RK002"})
            db().execute(QStringLiteral("INSERT INTO \"入库资料\" (\"单号\", \"日期\") VALUES (?, ?)"),
                         {QString::fromUtf8(n), QDate(2026, 3, 9)});
        StandInDocument window;
        auto browse = db().openRecordset(QStringLiteral("SELECT * FROM \"入库资料\" ORDER BY \"单号\""),
                                         dao::RecordsetType::Dynaset);
        window.Dta.setRecordset(browse.get());
        shell::fMain main;
        main.resize(1024, 700);
        shell::RegisterListViewerHooks();
        int shown = 0;
        lists::RegisterDocumentRoute(QStringLiteral("入库资料"), [&] { return &window; }, [&] { ++shown; });
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        fPView* v = fPView::instance();
        v->setStitle(QStringLiteral("入库资料"));
        v->rName = QStringLiteral("入库资料");
        auto rs = db().openRecordset(QStringLiteral("SELECT * FROM \"入库资料\" ORDER BY \"单号\""),
                                     dao::RecordsetType::Snapshot);
        v->doFill(true, rs.get());
        v->Lvw->setToolTip(lists::DocumentListTip);
        QVERIFY(QTest::qWaitForWindowExposed(v));
        QStringList calls;
        fPView::printListHook = [&](bool preview, QTreeWidget*, const QString&, const QString&) {
            calls << QStringLiteral("list:%1").arg(preview);
        };
        fPView::printCollectionHook = [&](bool, const QStringList&, const QStringList&, const QString&, int, const QString&) {
            calls << QStringLiteral("sel");
        };
        int chooser = 0;
        fPView::columnChooserHook = [&](fPView&) { ++chooser; };

        // The list has the keyboard as it opens: Enter opens the row it stands on.
        QTRY_COMPARE(QApplication::focusWidget(), v->Lvw);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(shown, 1);
        QCOMPARE(browse->field(QStringLiteral("单号")).value().toString(), QStringLiteral("RK001"));

        QTest::mouseClick(v->Lvw->viewport(), Qt::LeftButton, {}, v->Lvw->visualItemRect(v->Lvw->topLevelItem(0)).center());
        QCOMPARE(QApplication::focusWidget(), v->Lvw);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(shown, 2);
        QCOMPARE(browse->field(QStringLiteral("单号")).value().toString(), QStringLiteral("RK002"));

        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
        QCOMPARE(calls, (QStringList{QStringLiteral("list:0"), QStringLiteral("sel")}));
        QCOMPARE(chooser, 1);
        QVERIFY(!QApplication::activePopupWidget());
        fPView::printListHook = {};
        fPView::printCollectionHook = {};
        fPView::columnChooserHook = {};
        delete v;
    }

    // A look at the window with 150 rows (QZ_GRAB_DIR keeps the picture).
    void grab()
    {
        addRooms(db(), 150);
        fPView* v = listTable(QStringLiteral("SELECT * FROM \"库房资料\" ORDER BY \"编号\""));
        v->setStitle(QStringLiteral("库房资料列表"));
        v->resize(1000, 640);
        QVERIFY(QTest::qWaitForWindowExposed(v));
        const QImage image = v->grab().toImage();
        QVERIFY(!image.isNull());
        const QString dir = qEnvironmentVariable("QZ_GRAB_DIR");
        if (!dir.isEmpty())
            QVERIFY(image.save(dir + QStringLiteral("/fpview-150.png")));
    }
};

QTEST_MAIN(tst_fPView)
#include "tst_fpview.moc"
