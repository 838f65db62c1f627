// The line check before a document is saved, the header box checks, and the grid edits the
// document windows share.
#include "alerts/AlertRecord.h"
#include "alerts/AlertState.h"
#include "widgets/gridhelpers.h"
#include "data/passwords.h"
#include "data/shareddata.h"
#include "data/stockkey.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/messageboxscript.h"
#include "support/testhelpers.h"
#include "support/testhome.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace qz;
using alerts::AlertRecord;

namespace {

// A data file with drug 0101 in stock in room 01 as batch B1 at 2.5, and drug 0102 likewise but
// with no 整散比 (as a repair stands in for a drug), opened into Shared().
struct StockFixture : test::SharedDataFile {
    // Both drugs hold 10 of batch B1 at 2.5; what separates them is 整散比, 24 for 0101 and NULL for
    // 0102, which decides whether a line in 盒 can be priced against the batch.
    StockFixture()
    {
        auto& s = data::Shared();
        auto& db = *s.MainDatabase;
        db.execute(QStringLiteral("INSERT INTO \"药品名录\" (\"编号\", \"名称\", \"整量单位\", \"散量单位\", \"整散比\") "
                                  "VALUES ('0101', '阿莫西林胶囊', '盒', '粒', 24), ('0102', '阿莫西林片', '盒', '粒', NULL)"));
        // The key is built from room, drug, batch number and price together, so a line that names
        // the right batch at another price finds no stock.
        for (const QString& drug : {QStringLiteral("0101"), QStringLiteral("0102")})
            db.execute(QStringLiteral("INSERT INTO \"FCKC\" (\"Index\", \"库房\", \"编号\", \"批号\", \"数量\", \"进价\") "
                                      "VALUES (?, '01', ?, 'B1', 10, 2.5)"),
                       {data::StockBatchKey(QStringLiteral("01"), drug, QStringLiteral("B1"), 2.5), drug});
        s.StockRs = db.openRecordset(QStringLiteral("FCKC"), dao::RecordsetType::Table);
        s.DrugCatalogRs = db.openRecordset(QStringLiteral("药品名录"), dao::RecordsetType::Table);
    }
};

// The cells of a line that passes every check of its kind.
QMap<int, QString> goodLine(int kind)
{
    // Keys are grid columns. Column 1 holds the drug code in each kind, while unit, quantity,
    // price and batch move about: the batch is column 12 for stock-in, 10 for stock-taking and 11
    // in the default case. A purchase plan has neither price nor batch.
    switch (kind) {
    case widgets::GridKindStockIn:
        return {{1, "0101"}, {5, "盒"}, {6, "3"}, {7, "2.5"}, {9, "3.1"}, {12, "B1"}};
    case widgets::GridKindStockTaking:
        // The batch keeps 2.5 a 粒; a line in 盒 (24 粒) states 60 a 盒.
        return {{1, "0101"}, {4, "盒"}, {5, "10"}, {6, "9"}, {8, "60"}, {10, "B1"}};
    case widgets::GridKindPurchasePlan:
        return {{1, "0101"}, {4, "盒"}, {5, "3"}};
    default:
        return {{1, "0101"}, {4, "盒"}, {5, "3"}, {6, "60"}, {11, "B1"}};
    }
}

void makeGrid(ui::FlexGrid& grid, int rows)
{
    grid.setCols(18);
    grid.setRows(rows);
    for (int r = 1; r < rows; ++r)
        grid.setTextMatrix(r, 0, QString::number(r));
}

void putLine(ui::FlexGrid& grid, int row, int kind, const QStringList& edits)
{
    // Each edit is "column=text" laid over the good line: "5=" blanks column 5 and "11=B9" swaps
    // the batch. Only the first equals sign splits, so the text may contain more.
    QMap<int, QString> cells = goodLine(kind);
    for (const QString& edit : edits) {
        const qsizetype eq = edit.indexOf(QLatin1Char('='));
        cells[edit.left(eq).toInt()] = edit.mid(eq + 1);
    }
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        grid.setTextMatrix(row, it.key(), it.value());
}

using test::alertTexts;

const QString NoBatch = QStringLiteral("没有找到该批号的库存数据！请确认药品编号或批号是否正确！");

} // namespace

class tst_GridHelpers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void checkGridLines_data();
    void checkGridLines();
    void emptyGridOpensThePicker_data();
    void emptyGridOpensThePicker();
    void usedLinesAreCountedAroundGaps();

    void focusChecks_data();
    void focusChecks();
    void visitedBoxIsSkippedUntilTagCleared();

    void appendGridRow();
    void setCellAndAmounts();
    void clearGridRow();
};

void tst_GridHelpers::initTestCase()
{
    ui::MessageBoxScript::setNonBlocking(true);
}

void tst_GridHelpers::init()
{
    test::clearAlerts();
    // The opener left by an earlier test captures that test's local variables by reference, so it
    // has to go before anything can call it again.
    widgets::SetItemPickerOpener({});
}

void tst_GridHelpers::checkGridLines_data()
{
    // kind is the number CheckGridLines takes: 2 stock-in, 1 stock-taking, 10 purchase plan, 0
    // outgoing documents. focusCol is the column the cursor must land in, -1 when it must stay
    // put; found is the expected batchFound.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("edits");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focusCol");
    QTest::addColumn<bool>("found");

    const QString none;
    // stock-in
    QTest::newRow("in: good") << 2 << 1 << QStringList() << true << none << -1 << false;
    QTest::newRow("in: unit") << 2 << 1 << QStringList{"5="} << false << "请输入第1行单位!" << 5 << false;
    // What is refused is a value of zero: 0 and abc both read as zero, while -5 two rows down
    // passes.
    QTest::newRow("in: quantity 0") << 2 << 1 << QStringList{"6=0"} << false << "请输入第 1 行的数量!" << 6 << false;
    QTest::newRow("in: quantity abc") << 2 << 1 << QStringList{"6=abc"} << false << "请输入第 1 行的数量!" << 6 << false;
    QTest::newRow("in: quantity -5") << 2 << 1 << QStringList{"6=-5"} << true << none << -1 << false;
    QTest::newRow("in: cost price") << 2 << 1 << QStringList{"7="} << false << "请输入第 1 行的进价!" << 7 << false;
    QTest::newRow("in: sales price") << 2 << 1 << QStringList{"9=0.00"} << false << "请输入第 1 行的售价!" << 9 << false;
    QTest::newRow("in: batch") << 2 << 1 << QStringList{"12="} << false << "请输入第 1 行的批号!" << 12 << false;
    // stock-taking
    QTest::newRow("count: good") << 1 << 1 << QStringList() << true << none << -1 << true;
    QTest::newRow("count: unit") << 1 << 1 << QStringList{"4="} << false << "请输入第1行单位!" << 4 << false;
    QTest::newRow("count: before") << 1 << 1 << QStringList{"5="} << false << "请输入第 1 行的盘点前数量!" << 5 << false;
    QTest::newRow("count: after") << 1 << 1 << QStringList{"6="} << false << "请输入第 1 行盘点后数量!" << 6 << false;
    QTest::newRow("count: batch") << 1 << 1 << QStringList{"10="} << false << "请输入第 1 行的批号!" << 10 << false;
    QTest::newRow("count: batch not in stock") << 1 << 1 << QStringList{"10=B2"} << false << NoBatch << 10 << false;
    // Seen per 粒, 3 / 24 is 0.125 and not the 2.5 in stock, so the batch is not found. The cursor
    // goes to the batch column, 10, although the price is what was changed.
    QTest::newRow("count: other price") << 1 << 1 << QStringList{"8=3"} << false << NoBatch << 10 << false;
    // 2.5 is the right figure for the wrong unit: as a price per 盒 it comes to about 0.104 a 粒, so
    // no batch matches.
    QTest::newRow("count: price per 粒 on a line in 盒") << 1 << 1 << QStringList{"8=2.5"} << false << NoBatch << 10 << false;
    QTest::newRow("count: line in 粒 at the batch's price") << 1 << 1 << QStringList{"4=粒", "8=2.5"} << true << none << -1
                                                            << true;
    const QString noRatio = QStringLiteral("药品'阿莫西林片'的整散比未设置，请先在药品名录中设置");
    // With no ratio the price in 盒 can't be compared with the batch, so the check stops at the
    // unit in column 4, with its own message rather than NoBatch.
    QTest::newRow("count: line in 盒 of a drug without ratio") << 1 << 1 << QStringList{"1=0102"} << false << noRatio << 4
                                                               << false;
    // purchase plan
    QTest::newRow("plan: good") << 10 << 1 << QStringList() << true << none << -1 << false;
    QTest::newRow("plan: unit") << 10 << 1 << QStringList{"4="} << false << "请输入第1行单位!" << 4 << false;
    QTest::newRow("plan: quantity") << 10 << 1 << QStringList{"5="} << false << "请输入第 1 行的数量!" << 5 << false;
    // requisition, loss, transfer, return
    QTest::newRow("out: good") << 0 << 1 << QStringList() << true << none << -1 << true;
    // Unlike stock-in, an outgoing line may state a quantity of 0; two rows down an empty quantity
    // is refused.
    QTest::newRow("out: quantity 0 passes") << 0 << 1 << QStringList{"5=0"} << true << none << -1 << true;
    QTest::newRow("out: unit") << 0 << 1 << QStringList{"4="} << false << "请输入第1行单位!" << 4 << false;
    QTest::newRow("out: quantity") << 0 << 1 << QStringList{"5="} << false << "请输入第 1 行的数量!" << 5 << false;
    QTest::newRow("out: price") << 0 << 1 << QStringList{"6="} << false << "请输入第 1 行的价格!" << 6 << false;
    QTest::newRow("out: batch") << 0 << 1 << QStringList{"11="} << false << "请输入第 1 行的批号!" << 11 << false;
    QTest::newRow("out: batch not in room") << 0 << 1 << QStringList{"11=B9"} << false << NoBatch << 11 << false;
    QTest::newRow("out: quote in batch") << 0 << 1 << QStringList{"11=B'1"} << false << NoBatch << 11 << false;
    QTest::newRow("out: line in 盒 of a drug without ratio") << 0 << 1 << QStringList{"1=0102"} << false << noRatio << 4
                                                             << false;
    QTest::newRow("out: line in 粒 of a drug without ratio") << 0 << 1 << QStringList{"1=0102", "4=粒", "6=2.5"} << true
                                                             << none << -1 << true;
    // the blanks around the line number
    QTest::newRow("line 12 unit") << 0 << 12 << QStringList{"4="} << false << "请输入第12行单位!" << 4 << false;
    QTest::newRow("line 12 quantity") << 0 << 12 << QStringList{"5="} << false << "请输入第 12 行的数量!" << 5 << false;
}

void tst_GridHelpers::checkGridLines()
{
    QFETCH(int, kind);
    QFETCH(int, line);
    QFETCH(QStringList, edits);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(int, focusCol);
    QFETCH(bool, found);
    StockFixture f;
    ui::FlexGrid grid;
    makeGrid(grid, 14);
    putLine(grid, line, kind, edits);
    // A second bad line after the first is not reported.
    putLine(grid, 13, kind, {kind == 2 ? "5=" : "4="});
    if (ok)
        grid.setTextMatrix(13, 1, QString());
    // The cursor is parked at a cell that isn't any failing row's target: a passing check must
    // leave it there, a failing one must move it.
    grid.setRow(2);
    grid.setCol(2);
    int opened = -1;
    widgets::SetItemPickerOpener([&](int k) { opened = k; });

    int count = -1;
    bool batchFound = false;
    const QString room = kind == 10 ? QString() : QStringLiteral("01");
    QCOMPARE(widgets::CheckGridLines(count, grid, room, kind, batchFound), ok);
    QCOMPARE(alertTexts(), message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty())
        QCOMPARE(AlertRecord::entries().first().sound, 102);
    QCOMPARE(count, ok ? 1 : 0);
    QCOMPARE(batchFound, found);
    QCOMPARE(opened, -1);
    if (ok) {
        QCOMPARE(grid.row(), 2);
        QCOMPARE(grid.col(), 2);
    } else {
        QCOMPARE(grid.row(), line);
        QCOMPARE(grid.col(), focusCol);
    }
}

void tst_GridHelpers::emptyGridOpensThePicker_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("picker");
    QTest::newRow("stock-out") << 0 << 0;
    QTest::newRow("stock-taking") << 1 << 1;
    QTest::newRow("stock-in") << 2 << 2;
    QTest::newRow("plan") << 10 << 10;
    QTest::newRow("sales") << 3 << 3;
    // The opener is asked for every kind; what it opens is its own table's (none for this one).
    QTest::newRow("other kind") << 5 << 5;
}

void tst_GridHelpers::emptyGridOpensThePicker()
{
    QFETCH(int, kind);
    QFETCH(int, picker);
    ui::FlexGrid grid;
    makeGrid(grid, 11);
    grid.setTextMatrix(3, 2, QStringLiteral("名称 without code")); // not a used line
    QList<int> opened;
    widgets::SetItemPickerOpener([&](int k) { opened.append(k); });
    int count = -1;
    bool found = false;
    // With no used line the check returns false silently: the picker, opened for the same kind,
    // takes the place of an alert, and count is 0.
    QVERIFY(!widgets::CheckGridLines(count, grid, QStringLiteral("01"), kind, found));
    QCOMPARE(count, 0);
    QCOMPARE(opened, picker < 0 ? QList<int>() : QList<int>{picker});
    QVERIFY(AlertRecord::entries().isEmpty());
}

void tst_GridHelpers::usedLinesAreCountedAroundGaps()
{
    ui::FlexGrid grid;
    makeGrid(grid, 11);
    putLine(grid, 1, 10, {});
    putLine(grid, 3, 10, {});
    int count = 0;
    bool found = false;
    QVERIFY(widgets::CheckGridLines(count, grid, QString(), 10, found));
    QCOMPARE(count, 2);
}

void tst_GridHelpers::focusChecks_data()
{
    QTest::addColumn<QString>("check");
    QTest::addColumn<bool>("combo");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<bool>("attention");
    QTest::addColumn<QString>("after");

    // attention means that the check stopped at the box, gave it the focus and returned true. A
    // proposed text is written in only then, and an empty proposal leaves the box as it is, so abc
    // stays.
    QTest::newRow("zero: empty, 1 proposed") << "zero" << false << "" << "1" << true << "1";
    QTest::newRow("zero: abc counts 0") << "zero" << false << "abc" << "" << true << "abc";
    QTest::newRow("zero: 0.0") << "zero" << true << "0.0" << "" << true << "0.0";
    QTest::newRow("zero: 2") << "zero" << false << "2" << "1" << false << "2";
    QTest::newRow("empty: empty, operator proposed") << "empty" << true << "" << "张三" << true << "张三";
    QTest::newRow("empty: filled") << "empty" << false << "x" << "张三" << false << "x";
    QTest::newRow("no tag: first visit") << "notag" << false << "李四" << "" << true << "李四";
    QTest::newRow("no tag: date proposed") << "notag" << true << "" << "2027-01-01" << true << "2027-01-01";
}

void tst_GridHelpers::focusChecks()
{
    QFETCH(QString, check);
    QFETCH(bool, combo);
    QFETCH(QString, text);
    QFETCH(QString, proposed);
    QFETCH(bool, attention);
    QFETCH(QString, after);

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(other);
    QWidget* control = nullptr;
    if (combo) {
        auto* box = new QComboBox(&window);
        // Must be editable: lineEdit() below returns null for a combo box that isn't.
        box->setEditable(true);
        box->setEditText(text);
        control = box;
    } else {
        control = new QLineEdit(text, &window);
    }
    layout->addWidget(control);
    window.show();
    window.activateWindow();
    // hasFocus is true only in the active window, so the test waits for that; the other box then
    // takes the focus, so that a check which stops has to move it.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();

    bool result = false;
    if (check == QLatin1String("zero"))
        result = widgets::FocusIfZero(control, proposed);
    else if (check == QLatin1String("empty"))
        result = widgets::FocusIfEmpty(control, proposed);
    else
        result = widgets::FocusIfNoTag(control, proposed);

    QCOMPARE(result, attention);
    QLineEdit* edit = combo ? static_cast<QComboBox*>(control)->lineEdit() : static_cast<QLineEdit*>(control);
    QCOMPARE(edit->text(), after);
    QCOMPARE(control->hasFocus() || edit->hasFocus(), attention);
    if (attention)
        QCOMPARE(edit->selectedText(), after);
    // Only FocusIfNoTag marks the control, and only when it stopped there; that T is what makes
    // the next call pass it by.
    QCOMPARE(widgets::ControlTag(control), check == QLatin1String("notag") && attention ? QStringLiteral("T") : QString());
}

void tst_GridHelpers::visitedBoxIsSkippedUntilTagCleared()
{
    QLineEdit box;
    QVERIFY(widgets::FocusIfNoTag(&box, QString()));
    QVERIFY(!widgets::FocusIfNoTag(&box, QStringLiteral("x")));
    QCOMPARE(box.text(), QString());
    widgets::SetControlTag(&box, QString()); // a new document
    QVERIFY(widgets::FocusIfNoTag(&box, QString()));
}

void tst_GridHelpers::appendGridRow()
{
    ui::FlexGrid grid;
    ui::FlexGrid parallel;
    makeGrid(grid, 11);
    parallel.setRows(11);

    // Row 5 is not the last of rows 0 to 10, so the cursor only steps down to 6 and neither grid
    // grows.
    grid.setRow(5);
    widgets::AppendGridRow(grid, true, &parallel);
    QCOMPARE(grid.rows(), 11);
    QCOMPARE(grid.row(), 6);

    // On the last row a line is added and numbered in column 0. With the flag false the parallel
    // grid stays at 11.
    grid.setRow(10);
    widgets::AppendGridRow(grid, false, &parallel);
    QCOMPARE(grid.rows(), 12);
    QCOMPARE(grid.row(), 11);
    QCOMPARE(grid.textMatrix(11, 0), QStringLiteral("11"));
    QCOMPARE(parallel.rows(), 11);

    // With the flag true the parallel grid gains one row of its own, 11 to 12; it is not brought
    // level with the 13 of the main grid.
    widgets::AppendGridRow(grid, true, &parallel);
    QCOMPARE(grid.rows(), 13);
    QCOMPARE(grid.textMatrix(12, 0), QStringLiteral("12"));
    QCOMPARE(parallel.rows(), 12);
}

void tst_GridHelpers::setCellAndAmounts()
{
    ui::FlexGrid grid;
    makeGrid(grid, 4);
    grid.setTextMatrix(2, 5, QStringLiteral("3"));
    grid.setTextMatrix(2, 6, QStringLiteral("2.5"));
    grid.setRow(2);
    // The box is written to the current cell, then the row is worked out: quantity 3 × cost 2.5 =
    // 7.50 in column 8, 3 × 3.1 = 9.30 in column 9, and their difference 1.80 in column 10.
    grid.setCol(7);
    QLineEdit edit(QStringLiteral("3.1"));
    widgets::SetCellAndAmounts(grid, edit);
    QCOMPARE(grid.textMatrix(2, 7), QStringLiteral("3.1"));
    QCOMPARE(grid.textMatrix(2, 8), QStringLiteral("7.50"));
    QCOMPARE(grid.textMatrix(2, 9), QStringLiteral("9.30"));
    QCOMPARE(grid.textMatrix(2, 10), QStringLiteral("1.80"));

    edit.clear(); // typing into an emptied box changes nothing
    // A recalculation would give 4 × 2.5 = 10.00, so the 7.50 below shows that an empty box skips
    // the amounts as well as the cell.
    grid.setTextMatrix(2, 5, QStringLiteral("4"));
    widgets::SetCellAndAmounts(grid, edit);
    QCOMPARE(grid.textMatrix(2, 7), QStringLiteral("3.1"));
    QCOMPARE(grid.textMatrix(2, 8), QStringLiteral("7.50"));

    grid.setCol(5);
    edit.setText(QStringLiteral("abc"));
    widgets::SetCellAndAmounts(grid, edit);
    QCOMPARE(grid.textMatrix(2, 5), QStringLiteral("abc"));
    QCOMPARE(grid.textMatrix(2, 8), QStringLiteral("0.00"));
    QCOMPARE(grid.textMatrix(2, 10), QStringLiteral("0.00"));
}

void tst_GridHelpers::clearGridRow()
{
    ui::FlexGrid grid;
    makeGrid(grid, 4);
    putLine(grid, 2, 0, {});
    putLine(grid, 3, 0, {});
    grid.setRow(2);
    widgets::ClearGridRow(grid);
    for (int c = 1; c < grid.cols(); ++c)
        QCOMPARE(grid.textMatrix(2, c), QString());
    QCOMPARE(grid.textMatrix(2, 0), QStringLiteral("2"));
    QCOMPARE(grid.textMatrix(3, 1), QStringLiteral("0101"));
}

QTEST_MAIN(tst_GridHelpers)
#include "tst_gridhelpers.moc"
