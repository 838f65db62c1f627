// The column chooser on the list viewer: ticks from HiddenColumns, apply, save and restore under
// the executable's name in section "ListOut", the keys of a long source name, Esc and Enter.
#include "lists/fToList.h"

#include "widgets/listfill.h"
#include "lists/fPView.h"
#include "platform/dao/database.h"
#include "platform/dao/recordset.h"
#include "platform/settings/settingsstore.h"
#include "support/testhelpers.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using lists::ColumnChooserOwner;
using lists::fPView;
using lists::fToList;

namespace {

// One character per item in row order, so "1011" reads as every item ticked except the second. A
// whole tick pattern can then be compared in a single QCOMPARE.
QString ticks(const fToList& c)
{
    QString out;
    for (int i = 0; i < c.Lst->count(); ++i)
        out += c.Lst->item(i)->checkState() == Qt::Checked ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

// Sets the check state directly, without a mouse click. The viewer's columns change only when the
// chooser is applied afterwards.
void tick(fToList& c, int row, bool on)
{
    c.Lst->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// The visible column titles from left to right. A list with no columns gives an empty result.
QStringList headers(const QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->columnCount(); ++i)
        out << list->headerItem()->text(i);
    return out;
}

QString setting(const QString& key)
{
    return settings::GetSetting(QStringLiteral("tst_ftolist"), QStringLiteral("ListOut"), key, QStringLiteral("<none>"));
}

} // namespace

// Every test starts from a fresh data file with two rows in 库房资料, fills the viewer through list()
// and opens the chooser on it. Viewer, chooser and owner name are reached through static functions
// and outlive a test function, so cleanup() has to remove them before the next test.
class tst_fToList : public QObject {
    Q_OBJECT

    std::unique_ptr<test::SharedDataFile> m_file;

    // Fills the shared viewer from a table name or a SELECT statement. The recordset is gone when
    // this returns, so tests look only at what doFill() put into the viewer. Calling it again
    // reloads the viewer, with an open chooser left in place.
    fPView* list(const QString& sqlOrTable, const QString& title)
    {
        fPView* v = fPView::instance();
        v->resize(900, 600);
        v->setStitle(title);
        auto rs = m_file->db().openRecordset(sqlOrTable, dao::RecordsetType::Dynaset);
        v->doFill(true, rs.get());
        return v;
    }

private slots:
    void initTestCase() { test::useScriptedBoxes(); }

    void init()
    {
        m_file = std::make_unique<test::SharedDataFile>();
        m_file->db().execute(QStringLiteral("INSERT INTO \"库房资料\" VALUES ('01', '中心库', '一楼', NULL)"));
        m_file->db().execute(QStringLiteral("INSERT INTO \"库房资料\" VALUES ('02', '门市部', '二楼', '零售')"));
        lists::InstallColumnChooser();
    }

    void cleanup()
    {
        // The chooser goes first, then the viewer it works on, and the data file last. Either
        // pointer may be null here, for example after a test closed the chooser, and deleting null
        // does nothing. The owner is cleared so that the name set by otherOwner() does not reach
        // the next test.
        delete fToList::current();
        delete fPView::loaded();
        ColumnChooserOwner().clear();
        m_file.reset();
    }

    void design()
    {
        fPView* v = list(QStringLiteral("库房资料"), QStringLiteral("库房资料"));
        v->cmdListCol_Click();
        fToList* c = fToList::current();
        QVERIFY(c);
        QCOMPARE(ColumnChooserOwner(), QStringLiteral("fPView"));
        QCOMPARE(c->windowTitle(), QStringLiteral("输出列表项"));
        QVERIFY(!c->isModal());
        QVERIFY(c->CmdList->isDefault());
        // Expected order from top to bottom; captions below runs parallel to it, so a button added
        // to one list needs its text at the same index in the other.
        const QList<QPushButton*> column{c->CmdList, c->CmdOk, c->cmdClear, c->cmdAllSel, c->cmdSave, c->cmdGet,
                                         c->CmdCanCel};
        const QStringList captions{"输 出 &T", "确 定 &O", "重 选 &R", "全 选 &A", "保 存 &S", "获 取 &G", "关 闭 &C"};
        for (int i = 0; i < column.size(); ++i) {
            QCOMPARE(column[i]->text(), captions[i]);
            QVERIFY(c->rect().contains(column[i]->geometry()));
            if (i > 0)
                QVERIFY(column[i]->y() > column[i - 1]->y());
        }
        // One item for each of the table's four fields, all ticked because no column has been
        // hidden yet.
        QCOMPARE(c->Lst->count(), 4);
        QCOMPARE(c->Lst->item(0)->text(), QStringLiteral("编号"));
        QCOMPARE(ticks(*c), QStringLiteral("1111"));
        // A second press brings the open chooser forward, its ticks untouched.
        tick(*c, 1, false);
        v->cmdListCol_Click();
        QCOMPARE(fToList::current(), c);
        QCOMPARE(ticks(*c), QStringLiteral("1011"));
    }

    // Apply: the unticked fields leave the list; Enter applies, Esc restores and stays open.
    void applyAndKeys()
    {
        fPView* v = list(QStringLiteral("库房资料"), QStringLiteral("库房资料"));
        fToList* c = lists::ShowColumnChooser(*v);
        tick(*c, 2, false);
        QTest::mouseClick(c->CmdList, Qt::LeftButton);
        // HiddenColumns is the inverse of the ticks: "1101" becomes false, false, true, false.
        // Only the first four entries are compared, one for each field of this table.
        QCOMPARE(widgets::HiddenColumns().mid(0, 4), (QList<bool>{false, false, true, false}));
        QCOMPARE(headers(v->Lvw), (QStringList{"编号", "名称", "备注"}));
        QCOMPARE(v->Lvw->topLevelItemCount(), 2);

        // Adds to the earlier change: with rows 0 and 2 both unticked the pattern is "0101", which
        // leaves 名称 and 备注.
        tick(*c, 0, false);
        QTest::keyClick(c->Lst, Qt::Key_Return);
        QCOMPARE(headers(v->Lvw), (QStringList{"名称", "备注"}));

        // Esc is 获 取: nothing was saved, so every item is ticked again; the chooser stays.
        QTest::keyClick(c, Qt::Key_Escape);
        QVERIFY(c->isVisible());
        QCOMPARE(ticks(*c), QStringLiteral("1111"));
        QCOMPARE(headers(v->Lvw), (QStringList{"名称", "备注"})); // restoring alone changes no list

        // None ticked: no columns.
        QTest::mouseClick(c->cmdClear, Qt::LeftButton);
        QCOMPARE(ticks(*c), QStringLiteral("0000"));
        QTest::mouseClick(c->CmdOk, Qt::LeftButton);
        QCOMPARE(v->Lvw->columnCount(), 0);
        QEXPECT_FAIL("", "the viewer still lists its rows when no column is shown", Continue);
        QCOMPARE(v->Lvw->topLevelItemCount(), 0);
        // The chooser may go away only once events are processed, hence the polling check.
        QTRY_VERIFY(!fToList::current());

        // A new list starts with every column shown; opening again reads HiddenColumns.
        v = list(QStringLiteral("库房资料"), QStringLiteral("库房资料"));
        c = lists::ShowColumnChooser(*v);
        QCOMPARE(ticks(*c), QStringLiteral("1111"));
        QTest::mouseClick(c->CmdCanCel, Qt::LeftButton);
        QTRY_VERIFY(!fToList::current());
    }

    // Saved under the executable's name, "ListOut", list name & index; a long source name
    // (a statement) gives way to the title.
    void saveAndRestore_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("key");
        QTest::newRow("table") << "库房资料" << "库房资料" << "库房资料";
        // The statement is far beyond the ten characters names() shows to be the limit, so the
        // title is the expected key; the table name in the row above is short enough to serve
        // itself.
        QTest::newRow("statement") << "SELECT \"编号\", \"名称\", \"位置\", \"备注\" FROM \"库房资料\""
                                   << "库存药品明细表" << "库存药品明细表";
    }

    void saveAndRestore()
    {
        QFETCH(QString, source);
        QFETCH(QString, title);
        QFETCH(QString, key);
        fPView* v = list(source, title);
        fToList* c = lists::ShowColumnChooser(*v);
        // Shows that the values read below come from the click on cmdSave and not from an earlier
        // run of the test.
        QCOMPARE(setting(key + QStringLiteral("0")), QStringLiteral("<none>"));
        tick(*c, 1, false);
        tick(*c, 3, false);
        QTest::mouseClick(c->cmdSave, Qt::LeftButton);
        // The ticks are stored as they are, not inverted as in HiddenColumns: "1010" gives True,
        // False, True, False. Index 4 stays unwritten because the chooser has four items.
        QCOMPARE(setting(key + QStringLiteral("0")), QStringLiteral("True"));
        QCOMPARE(setting(key + QStringLiteral("1")), QStringLiteral("False"));
        QCOMPARE(setting(key + QStringLiteral("2")), QStringLiteral("True"));
        QCOMPARE(setting(key + QStringLiteral("3")), QStringLiteral("False"));
        QCOMPARE(setting(key + QStringLiteral("4")), QStringLiteral("<none>"));

        // Ticking everything first gives the restore something to change, from "1111" back to the
        // saved "1010".
        QTest::mouseClick(c->cmdAllSel, Qt::LeftButton);
        QCOMPARE(ticks(*c), QStringLiteral("1111"));
        QTest::mouseClick(c->cmdGet, Qt::LeftButton);
        QCOMPARE(ticks(*c), QStringLiteral("1010"));
        QCOMPARE(v->Lvw->columnCount(), 4); // restored, not applied
        QTest::mouseClick(c->CmdList, Qt::LeftButton);
        QCOMPARE(headers(v->Lvw), (QStringList{"编号", "位置"}));
    }

    // A list loaded while the chooser is open: its ticks write by index into the new list.
    void newListWhileOpen()
    {
        fPView* v = list(QStringLiteral("库房资料"), QStringLiteral("库房资料"));
        fToList* c = lists::ShowColumnChooser(*v);
        m_file->db().execute(QStringLiteral("INSERT INTO \"计量单位\" VALUES ('盒', NULL)"));
        v = list(QStringLiteral("计量单位"), QStringLiteral("计量单位"));
        // The chooser still shows the four items of 库房资料, although 计量单位 has only two fields.
        // Unticking item 0 therefore hides the first field of the new list and leaves 备注.
        QCOMPARE(c->Lst->count(), 4);
        tick(*c, 0, false);
        QTest::mouseClick(c->CmdList, Qt::LeftButton);
        QCOMPARE(headers(v->Lvw), QStringList{"备注"});
        QTest::mouseClick(c->cmdSave, Qt::LeftButton);
        QCOMPARE(setting(QStringLiteral("计量单位0")), QStringLiteral("False"));
        // Saving uses the new list's name but runs over all the chooser's items, so index 3 is
        // written although the new list has no such field.
        QCOMPARE(setting(QStringLiteral("计量单位3")), QStringLiteral("True"));
    }

    // With another owner the chooser lists nothing and touches no list.
    void otherOwner()
    {
        fPView* v = list(QStringLiteral("库房资料"), QStringLiteral("库房资料"));
        fToList* c = lists::ShowColumnChooser(*v);
        // Changed after the chooser was filled, so its four items are still there to tick, but
        // applying them leaves all four columns in the viewer.
        ColumnChooserOwner() = QStringLiteral("fTreeView");
        tick(*c, 0, false);
        QTest::mouseClick(c->CmdList, Qt::LeftButton);
        QCOMPARE(v->Lvw->columnCount(), 4);
        QTest::mouseClick(c->cmdSave, Qt::LeftButton);
        // With this owner no list name precedes the index, so the key is the bare "0".
        QCOMPARE(setting(QStringLiteral("0")), QStringLiteral("False"));
        delete c;
        QVERIFY(!fToList::current());

        // Opened again it sets the owner back to the viewer.
        c = lists::ShowColumnChooser(*v);
        QCOMPARE(c->Lst->count(), 4);
    }

    void names()
    {
        // Ten characters are still used as the name; the eleventh makes the title take over.
        QCOMPARE(lists::ColumnChooserListName(QStringLiteral("0123456789"), QStringLiteral("标题")),
                 QStringLiteral("0123456789"));
        QCOMPARE(lists::ColumnChooserListName(QStringLiteral("01234567890"), QStringLiteral("标题")),
                 QStringLiteral("标题"));
        // The quoted table after FROM is taken, and a quoted field in ORDER BY does not disturb
        // it. A statement with two tables comes back whole.
        QCOMPARE(lists::SourceNameOfStatement(QStringLiteral("SELECT * FROM \"库房资料\"")), QStringLiteral("库房资料"));
        QCOMPARE(lists::SourceNameOfStatement(QStringLiteral("SELECT * FROM \"FCKC\" ORDER BY \"Index\"")),
                 QStringLiteral("FCKC"));
        const QString join = QStringLiteral("SELECT * FROM \"a\", \"b\"");
        QCOMPARE(lists::SourceNameOfStatement(join), join);
        QCOMPARE(lists::ColumnChooserAppName(), QStringLiteral("tst_ftolist"));
    }
};

QTEST_MAIN(tst_fToList)
#include "tst_ftolist.moc"
