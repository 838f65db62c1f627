// Recordsets into list views and code—name combos: display rules, hidden columns, row limits
// with their question and alert, the progress bar, and the split of a chosen code—name item.
#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "widgets/listfill.h"
#include "data/mainframe.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"
#include "platform/ui/messageboxscript.h"
#include "support/standinframe.h"
#include "support/testhelpers.h"
#include "support/testhome.h"
#include "support/shots.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QProgressBar>
#include <QTreeWidget>
#include <QtTest>

using namespace qz;
using alerts::AlertRecord;

namespace {

// A shared data file opened into Shared(), as the login leaves it.
struct DataFixture : test::SharedDataFile {
    // The recordset is opened on this fixture's database. The tests declare the fixture before the
    // recordset, so C++ destroys the recordset first and it never outlives the database it reads.
    std::unique_ptr<dao::Recordset> snapshot(const QString& sql)
    {
        return db().openRecordset(sql, dao::RecordsetType::Snapshot);
    }
    // Table N(n, 名称) with rows 1..count.
    void makeNumbers(int count)
    {
        db().execute(QStringLiteral("CREATE TABLE \"N\" (\"n\" INTEGER, \"名称\" TEXT(50))"));
        // The recursive part adds x + 1 while x is below the bound count: for 3 it yields 1, 2, 3.
        // The seed row 1 comes before the bound is tested, so a count of 0 would still insert one
        // row; the empty-table test therefore makes one row and deletes it.
        db().execute(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < ?) "
                                    "INSERT INTO \"N\" SELECT x, '行' || x FROM c"),
                     {count});
    }
};

// Counts calls that ask for visibility. QWidget::show() ends in the virtual setVisible(true), so a
// plain show() is counted too, while hide() leaves the count alone. Showing a bar that is already
// visible counts again, so a count of 1 means it was asked for once.
class SpyBar : public QProgressBar {
public:
    int shownCount = 0;
    void setVisible(bool visible) override
    {
        if (visible)
            ++shownCount;
        QProgressBar::setVisible(visible);
    }
};

class StandInFrame : public test::StandInFrame {
public:
    QWidget owner;
    // Held as a raw pointer because owner becomes its parent in the constructor and deletes it.
    SpyBar* bar = new SpyBar;
    StandInFrame()
    {
        bar->setParent(&owner);
        // An explicit hide keeps the bar from appearing together with its parent, and it does not
        // add to shownCount.
        bar->hide();
    }
    QWidget* window() override { return &owner; }
    QProgressBar* progressBar() override { return bar; }
};

QStringList rowTexts(const QTreeWidgetItem* item)
{
    // An item's column count is the number of cells written to it, not the number of columns in
    // the list. A row whose trailing cells were never set comes out shorter and fails the
    // comparison, even though it would look the same on screen.
    QStringList texts;
    for (int c = 0; c < item->columnCount(); ++c)
        texts.append(item->text(c));
    return texts;
}

QStringList headerTexts(const QTreeWidget& list)
{
    QStringList texts;
    for (int c = 0; c < list.columnCount(); ++c)
        texts.append(list.headerItem()->text(c));
    return texts;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, not just around each function. Every row
// therefore starts with a new frame, a bar count of 0, no hidden columns and an empty alert list.
class tst_ListFill : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyRecordsetLeavesNoColumns();
    void rowLimits_data();
    void rowLimits();
    void displayRules_data();
    void displayRules();
    void usersListHidesPasswordsAndShowsRights();
    void hiddenFirstFieldGivesThePlainItemText();

    void codeNameCombos();
    void fieldComboSkipsNullsAndReportsBadSources();
    void splitCodeName_data();
    void splitCodeName();

private:
    // Made in init() and deleted in cleanup(); the main frame pointer set with SetMainFrame()
    // refers to this same object.
    StandInFrame* m_frame = nullptr;
};

void tst_ListFill::initTestCase()
{
    ui::MessageBoxScript::setNonBlocking(true);
}

void tst_ListFill::init()
{
    m_frame = new StandInFrame;
    data::SetMainFrame(m_frame);
    // This is shared state that outlives a test. Without clearing it, the {true} set by the
    // hidden-field test would drop the first column of whatever list is filled next.
    widgets::HiddenColumns().clear();
    test::clearAlerts();
}

void tst_ListFill::cleanup()
{
    // The shared pointer is withdrawn before the frame is deleted, so nothing can reach a dead
    // frame between the two steps.
    data::SetMainFrame(nullptr);
    delete m_frame;
    m_frame = nullptr;
}

void tst_ListFill::emptyRecordsetLeavesNoColumns()
{
    DataFixture f;
    f.makeNumbers(1);
    f.db().execute(QStringLiteral("DELETE FROM \"N\""));
    QTreeWidget list;
    // A heading and an item are planted beforehand, so that zero columns and zero items afterwards
    // prove that the fill cleared them. An empty recordset also makes the fill return false
    // without showing the bar.
    list.setHeaderLabels({QStringLiteral("旧")});
    new QTreeWidgetItem(&list, QStringList{QStringLiteral("old")});
    auto rs = f.snapshot(QStringLiteral("SELECT * FROM \"N\""));
    QVERIFY(!widgets::FillListView(*rs, &list));
    QCOMPARE(list.topLevelItemCount(), 0);
    QCOMPARE(list.columnCount(), 0);
    QCOMPARE(m_frame->bar->shownCount, 0);
}

void tst_ListFill::rowLimits_data()
{
    QTest::addColumn<int>("rows");
    // Zero can stand for "no question" only as long as neither Answer::No nor Answer::Yes has that
    // value.
    QTest::addColumn<int>("answer"); // 0: no question expected
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("alert");
    QTest::addColumn<int>("progress");
    // The question comes when there is a row after the 5001st. Exactly 5001 rows load unasked,
    // while with 5002 rows the answer No leaves 5001 items and Yes loads the last one.
    QTest::newRow("5001 rows load whole") << 5001 << 0 << 5001 << false << 100;
    // 5001 of 5002 rows is 99.98 percent, which must end as 100; a percentage cut down to a whole
    // number would show 99.
    QTest::newRow("5002 rows, No") << 5002 << int(ui::Answer::No) << 5001 << false << 100;
    QTest::newRow("5002 rows, Yes") << 5002 << int(ui::Answer::Yes) << 5002 << false << 100;
    // After Yes there is a second limit at 10001 items, where loading stops with an alert instead
    // of another question. 10001 of 20000 is 50.005 percent, so the bar stays at 50.
    QTest::newRow("20000 rows, Yes") << 20000 << int(ui::Answer::Yes) << 10001 << true << 50;
}

void tst_ListFill::rowLimits()
{
    QFETCH(int, rows);
    QFETCH(int, answer);
    QFETCH(int, items);
    QFETCH(bool, alert);
    QFETCH(int, progress);
    DataFixture f;
    f.makeNumbers(rows);
    auto rs = f.snapshot(QStringLiteral("SELECT * FROM \"N\" ORDER BY \"n\""));
    QTreeWidget list;
    // The script has to exist, with its answer queued, before the fill starts, because the
    // question is asked in the middle of FillListView.
    ui::MessageBoxScript script;
    if (answer != 0)
        script.answer(ui::Answer(answer));

    // The time is only reported; no check depends on it.
    QElapsedTimer timer;
    timer.start();
    QVERIFY(widgets::FillListView(*rs, &list));
    qInfo("%d rows listed in %lld ms", int(list.topLevelItemCount()), timer.elapsed());

    QCOMPARE(list.topLevelItemCount(), items);
    // Rows are numbered from 1 and items from 0, so item 5000 must read 5001 and 行5001. This
    // catches a skipped or repeated row that the item count alone would miss.
    QCOMPARE(list.topLevelItem(items - 1)->text(0), QString::number(items));
    QCOMPARE(list.topLevelItem(items - 1)->text(1), QStringLiteral("行%1").arg(items));
    QCOMPARE(script.shown().size(), answer != 0 ? 1 : 0);
    if (answer != 0) {
        QCOMPARE(script.shown().first().text, QStringLiteral("记录太多，继续加载吗？"));
        QCOMPARE(script.shown().first().buttons, ui::YesNo);
        QCOMPARE(script.shown().first().icon, ui::Question);
    }
    QVERIFY(script.unexpected().isEmpty());
    QCOMPARE(AlertRecord::entries().size(), alert ? 1 : 0);
    if (alert) {
        QCOMPARE(AlertRecord::entries().first().text, QStringLiteral("记录太多，剩余记录没有加载！"));
        QCOMPARE(AlertRecord::entries().first().sound, 103);
    }
    QCOMPARE(m_frame->bar->shownCount, 1);
    // The owner window is never shown, so isVisible() would be false in any case. isHidden() tells
    // whether the bar itself was hidden again.
    QVERIFY(m_frame->bar->isHidden());
    QCOMPARE(m_frame->bar->value(), progress);
}

void tst_ListFill::displayRules_data()
{
    // Both the name and the type of a field matter: the boolean 性别 reads 女 or 男, while the boolean
    // 启用 reads 是 or 否. Doubles and currency get at least two decimals, integers get none.
    QTest::addColumn<QVariantList>("values"); // 名称, d, 性别, PWD, 启用, c, l, 日期
    QTest::addColumn<QStringList>("expected");
    const QVariant null;
    QTest::newRow("rules") << QVariantList{QStringLiteral("甲"), 3.5, true, QStringLiteral("x"), true, 12.5, 2500, QDate(2026, 3, 9)}
                           << QStringList{QStringLiteral("甲"), QStringLiteral("3.50"), QStringLiteral("女"), QStringLiteral("隐藏"),
                                          QStringLiteral("是"), QStringLiteral("12.50"), QStringLiteral("2500"), QStringLiteral("2026-03-09")};
    // a price per loose unit keeps the decimals it has
    QTest::newRow("five decimals") << QVariantList{QStringLiteral("乙"), 3.14159, false, QStringLiteral(""), false, 0.0, 0, null}
                                   << QStringList{QStringLiteral("乙"), QStringLiteral("3.14159"), QStringLiteral("男"), QStringLiteral("隐藏"),
                                                  QStringLiteral("否"), QStringLiteral("0.00"), QStringLiteral("0"), QString()};
    // Null gives a blank cell, also in 性别 and PWD, so it is told apart from false, which gives 男
    // in the row before and 否 here.
    QTest::newRow("whole double, nulls") << QVariantList{null, 2500.0, null, null, false, null, null, null}
                                         << QStringList{QString(), QStringLiteral("2500.00"), QString(), QString(), QStringLiteral("否"),
                                                        QString(), QString(), QString()};
}

void tst_ListFill::displayRules()
{
    QFETCH(QVariantList, values);
    QFETCH(QStringList, expected);
    DataFixture f;
    f.db().execute(QStringLiteral("CREATE TABLE \"R\" (\"名称\" TEXT(50), \"d\" DOUBLE, \"性别\" BOOLEAN, \"PWD\" TEXT(20), "
                                  "\"启用\" BOOLEAN, \"c\" CURRENCY, \"l\" INTEGER, \"日期\" DATETIME)"));
    // The values are bound by position, so their order in the data rows must follow the column
    // order of the table.
    f.db().execute(QStringLiteral("INSERT INTO \"R\" VALUES (?, ?, ?, ?, ?, ?, ?, ?)"), values);
    auto rs = f.snapshot(QStringLiteral("SELECT * FROM \"R\""));
    QTreeWidget list;
    QVERIFY(widgets::FillListView(*rs, &list));
    // PWD keeps its heading; only its contents are masked.
    QCOMPARE(headerTexts(list), (QStringList{QStringLiteral("名称"), QStringLiteral("d"), QStringLiteral("性别"), QStringLiteral("PWD"),
                                             QStringLiteral("启用"), QStringLiteral("c"), QStringLiteral("l"), QStringLiteral("日期")}));
    QCOMPARE(list.topLevelItemCount(), 1);
    QCOMPARE(rowTexts(list.topLevelItem(0)), expected);
}

void tst_ListFill::usersListHidesPasswordsAndShowsRights()
{
    DataFixture f;
    f.db().execute(QStringLiteral("INSERT INTO \"Users\" (\"编号\", \"姓名\", \"PWD\", \"入库单\") VALUES ('b2', '张三', '123', 0)"));
    auto rs = f.snapshot(QStringLiteral("SELECT * FROM \"Users\" ORDER BY \"编号\""));
    QTreeWidget list;
    QVERIFY(widgets::FillListView(*rs, &list));
    const QStringList headers = headerTexts(list);
    const int pwd = int(headers.indexOf(QStringLiteral("PWD")));
    const int stockIn = int(headers.indexOf(QStringLiteral("入库单")));
    // indexOf() gives -1 for a missing heading, so this also stops the test before a bad column
    // number is used below.
    QVERIFY(pwd > 0 && stockIn > 0);
    // The data file already holds one user, who sorts ahead of b2; hence two items, with the new
    // user second.
    QCOMPARE(list.topLevelItemCount(), 2);
    QCOMPARE(list.topLevelItem(0)->text(pwd), QStringLiteral("隐藏"));
    QCOMPARE(list.topLevelItem(0)->text(stockIn), QStringLiteral("是"));
    QCOMPARE(list.topLevelItem(1)->text(1), QStringLiteral("张三"));
    QCOMPARE(list.topLevelItem(1)->text(pwd), QStringLiteral("隐藏"));
    QCOMPARE(list.topLevelItem(1)->text(stockIn), QStringLiteral("否"));

    // Look at it: Chinese headings and cells, nothing cut off.
    list.header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    list.resize(1000, 160);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QVERIFY(list.grab().save(qz::test::shotPath(QStringLiteral("qz_listview.png"))));
}

void tst_ListFill::hiddenFirstFieldGivesThePlainItemText()
{
    DataFixture f;
    f.db().execute(QStringLiteral("CREATE TABLE \"R\" (\"名称\" TEXT(50), \"d\" DOUBLE, \"e\" DOUBLE)"));
    f.db().execute(QStringLiteral("INSERT INTO \"R\" VALUES ('甲', 3.5, 3.5)"));
    auto rs = f.snapshot(QStringLiteral("SELECT * FROM \"R\""));
    // The flags go by field number, so the single true hides 名称. Field d then moves into list
    // column 0.
    widgets::HiddenColumns() = {true}; // shorter than the field list: the rest are shown
    QTreeWidget list;
    QVERIFY(widgets::FillListView(*rs, &list));
    QCOMPARE(headerTexts(list), (QStringList{QStringLiteral("d"), QStringLiteral("e")}));
    // Both fields hold 3.5. The one that lands in the first column shows its plain text, 3.5, and
    // only the next one gets the two-decimal form, 3.50.
    QCOMPARE(rowTexts(list.topLevelItem(0)), (QStringList{QStringLiteral("3.5"), QStringLiteral("3.50")}));
}

void tst_ListFill::codeNameCombos()
{
    DataFixture f;
    f.db().execute(QStringLiteral("INSERT INTO \"库房资料\" (\"编号\", \"名称\") VALUES ('01', '西药库'), ('02', '中药库'), ('03', NULL)"));
    data::Shared().StoreRoomRs = f.snapshot(QStringLiteral("SELECT * FROM \"库房资料\" ORDER BY \"编号\""));
    QComboBox combo;
    // An item already in the box shows that the fill appends: 1 old item plus 3 store rooms makes
    // 4.
    combo.addItem(QStringLiteral("已有"));
    widgets::FillStoreRoomCombo(&combo);
    QCOMPARE(combo.count(), 4);
    QCOMPARE(combo.itemText(0), QStringLiteral("已有"));
    QCOMPARE(combo.itemText(1), QStringLiteral("01—西药库"));
    // The separator is the em dash U+2014, at index 2 after a two-digit code. A look-alike dash
    // would pass unnoticed by eye.
    QCOMPARE(combo.itemText(1).at(2).unicode(), char16_t(0x2014));
    // A null name does not drop the row; the code and the separator remain.
    QCOMPARE(combo.itemText(3), QStringLiteral("03—"));
    // The fill walks the shared recordset itself and leaves it past the last row, so a later
    // reader has to reposition it first.
    QVERIFY(data::Shared().StoreRoomRs->eof());

    auto none = f.snapshot(QStringLiteral("SELECT * FROM \"供货单位\""));
    widgets::FillCodeNameCombo(&combo, *none);
    QCOMPARE(combo.count(), 4);
}

void tst_ListFill::fieldComboSkipsNullsAndReportsBadSources()
{
    DataFixture f;
    f.db().execute(QStringLiteral("INSERT INTO \"Users\" (\"编号\", \"姓名\") VALUES ('b2', '张三'), ('b3', NULL)"));
    QComboBox combo;
    // Three users are read, but b3 has no name and is skipped, which leaves two items.
    widgets::FillFieldCombo(&combo, QStringLiteral("SELECT * FROM \"Users\" ORDER BY \"编号\""), nullptr, QStringLiteral("姓名"));
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), QStringLiteral("admin"));
    QCOMPARE(combo.itemText(1), QStringLiteral("张三"));

    // A given recordset with no field named: its first field.
    auto units = f.snapshot(QStringLiteral("SELECT \"编号\", \"姓名\" FROM \"Users\" ORDER BY \"编号\""));
    QComboBox codes;
    widgets::FillFieldCombo(&codes, QString(), units.get(), QString());
    QCOMPARE(codes.count(), 3);
    QCOMPARE(codes.itemText(2), QStringLiteral("b3"));

    // A source that cannot be opened adds nothing and keeps the two items from before. It reports
    // through one alert, and since init() emptied the list, a total of 1 also means the earlier
    // fills raised none.
    widgets::FillFieldCombo(&combo, QStringLiteral("没有的表"), nullptr, QStringLiteral("名称"));
    QCOMPARE(combo.count(), 2);
    QCOMPARE(AlertRecord::entries().size(), 1);
    QVERIFY(AlertRecord::entries().first().text.startsWith(QStringLiteral("错误号：")));
}

void tst_ListFill::splitCodeName_data()
{
    QTest::addColumn<int>("selected"); // -1: the text is typed, no item chosen
    QTest::addColumn<QString>("typed");
    // Part 0 asks for the code; 1 and 7 both give the name, so a value other than 0 need not be
    // exactly 1.
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("expected");
    QTest::newRow("code") << 0 << QString() << 0 << QStringLiteral("01");
    QTest::newRow("name") << 0 << QString() << 1 << QStringLiteral("西药库");
    QTest::newRow("long name") << 1 << QString() << 7 << QStringLiteral("中心西药库");
    QTest::newRow("no separator") << 2 << QString() << 0 << QStringLiteral("99");
    QTest::newRow("nothing selected") << -1 << QStringLiteral("0x") << 0 << QStringLiteral("0x");
}

void tst_ListFill::splitCodeName()
{
    QFETCH(int, selected);
    QFETCH(QString, typed);
    QFETCH(int, part);
    QFETCH(QString, expected);
    QComboBox combo;
    combo.setEditable(true);
    combo.addItems({QStringLiteral("01—西药库"), QStringLiteral("02—中心西药库"), QStringLiteral("99")});
    // The index is set before the text, because choosing -1 empties the edit field and would wipe
    // typed text set earlier.
    combo.setCurrentIndex(selected);
    if (selected < 0)
        combo.setEditText(typed);
    widgets::SplitCodeName(&combo, part);
    QCOMPARE(combo.currentText(), expected);
    // Leaving the box again (a second split) keeps what the first one left.
    widgets::SplitCodeName(&combo, part);
    // In the name row the first call leaves 西药库, which has no separator any more; asking for part
    // 1 again must not turn it into an empty text.
    QCOMPARE(combo.currentText(), expected);
}

QTEST_MAIN(tst_ListFill)
#include "tst_listfill.moc"
