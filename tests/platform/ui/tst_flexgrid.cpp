// The document line grid: classic addressing over the fixed row and column, the current cell
// and its signal, widths in twips, the format text the windows build their grids with.
#include "platform/ui/flexgrid.h"
#include "support/shots.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

using qz::ui::FlexGrid;

namespace {
// Each field between bars heads one column: a leading ^ centres it, and the padding spaces count
// towards its width. The texts after the semicolon run down the number column from the heading
// row, so 序号 lands in row 0 and 1, 2, 3 in the rows below. The last field, 包装规格, carries no ^,
// which the alignment check relies on.
const QString StockInFormat = QStringLiteral(
    "^|^ 编码 |^  名  称   |^ 规 格  |^  产地  |^ 单位 |^ 数量 |^  进价 |^ 金额 |^  售价 |^ 售价2 |^零售价 "
    "|^  批号  |^  效期 |^   批准文号 |^  生产企业|^ 剂型|包装规格;序号|1|2|3");
}

// Each test builds its own grid, so no cursor, width or text carries over from one to the next.
class tst_FlexGrid : public QObject {
    Q_OBJECT

private slots:
    void cellsHeadingsAndNumbers();
    void countsKeepTextsAndClampTheCursor();
    void insertAndRemoveLines();
    void cursorChangesRaiseCellEntered();
    void clickingACellMovesTheCursor();
    void widthsInTwips_data();
    void widthsInTwips();
    void formatStringBuildsTheStockInGrid();
    void cellRectFollowsScrolling();
    void grabShowsChineseLines();
};

void tst_FlexGrid::cellsHeadingsAndNumbers()
{
    // A new grid has the fixed row and column plus one line and one column to fill, hence 2 by 2.
    FlexGrid grid;
    QCOMPARE(grid.rows(), 2);
    QCOMPARE(grid.cols(), 2);
    grid.setRows(4);
    grid.setCols(3);
    grid.setTextMatrix(0, 0, QStringLiteral("序号"));
    grid.setTextMatrix(0, 1, QStringLiteral("编码"));
    grid.setTextMatrix(2, 0, QStringLiteral("2"));
    grid.setTextMatrix(2, 2, QStringLiteral("阿莫西林"));
    grid.setTextMatrix(9, 1, QStringLiteral("outside")); // not written

    QCOMPARE(grid.textMatrix(0, 0), QStringLiteral("序号"));
    QCOMPARE(grid.textMatrix(0, 1), QStringLiteral("编码"));
    QCOMPARE(grid.textMatrix(0, 2), QString());
    QCOMPARE(grid.textMatrix(1, 0), QString()); // no automatic numbers: the windows number lines
    QCOMPARE(grid.textMatrix(2, 0), QStringLiteral("2"));
    QCOMPARE(grid.textMatrix(2, 2), QStringLiteral("阿莫西林"));
    QCOMPARE(grid.textMatrix(3, 2), QString());
    QCOMPARE(grid.textMatrix(9, 1), QString());
    // A negative row reads as empty, just like one past the end, so a caller may probe outside the
    // grid without checking first.
    QCOMPARE(grid.textMatrix(-1, 1), QString());
    // The view holds the line cells only.
    QCOMPARE(grid.view()->rowCount(), 3);
    // The fixed row and column live in the view's headers, so view indexes are one lower: grid
    // cell (2, 2) is view item (1, 1).
    QCOMPARE(grid.view()->item(1, 1)->text(), QStringLiteral("阿莫西林"));

    // Clearing empties the headings along with the lines but keeps the counts, so the grid still
    // has 4 rows.
    grid.clear();
    QCOMPARE(grid.textMatrix(0, 1), QString());
    QCOMPARE(grid.textMatrix(2, 2), QString());
    QCOMPARE(grid.rows(), 4);
}

void tst_FlexGrid::countsKeepTextsAndClampTheCursor()
{
    FlexGrid grid;
    grid.setCols(4);
    grid.setRows(11);
    grid.setTextMatrix(3, 3, QStringLiteral("x"));
    // Row 10 is the last of 11. Cutting the grid to 5 rows must pull the cursor back to row 4, and
    // cutting 4 columns to 2 pulls it from column 3 to 1.
    grid.setRow(10);
    grid.setCol(3);
    grid.setRows(5);
    QCOMPARE(grid.row(), 4);
    QCOMPARE(grid.textMatrix(3, 3), QStringLiteral("x"));
    grid.setCols(2);
    QCOMPARE(grid.col(), 1);
    grid.setCols(4);
    QCOMPARE(grid.textMatrix(3, 3), QString()); // a dropped column comes back empty
    grid.addRow();
    QCOMPARE(grid.rows(), 6);
    // The heading row can't be dropped: asking for 0 rows leaves 1, and the cursor falls back onto
    // it.
    grid.setRows(0);
    QCOMPARE(grid.rows(), 1);
    QCOMPARE(grid.row(), 0);
}

void tst_FlexGrid::insertAndRemoveLines()
{
    FlexGrid grid;
    grid.setRows(4);
    for (int r = 1; r < 4; ++r)
        grid.setTextMatrix(r, 1, QString::number(r));
    // The new line takes index 2 and pushes the old one down, so the texts read 1, blank, 2, 3.
    grid.insertRow(2);
    QCOMPARE(grid.rows(), 5);
    QCOMPARE(grid.textMatrix(2, 1), QString());
    QCOMPARE(grid.textMatrix(3, 1), QStringLiteral("2"));
    grid.setTextMatrix(2, 0, QStringLiteral("n")); // the new line has its own number cell
    QCOMPARE(grid.textMatrix(2, 0), QStringLiteral("n"));
    grid.setRow(4);
    grid.removeRow(1);
    QCOMPARE(grid.rows(), 4);
    // With the first line gone the blank one moves up to row 1, and 3 ends in the last row.
    QCOMPARE(grid.textMatrix(1, 1), QString());
    QCOMPARE(grid.textMatrix(3, 1), QStringLiteral("3"));
    grid.removeRow(0); // the heading row stays
    QCOMPARE(grid.rows(), 4);
}

void tst_FlexGrid::cursorChangesRaiseCellEntered()
{
    FlexGrid grid;
    grid.setRows(5);
    grid.setCols(6);
    QSignalSpy entered(&grid, &FlexGrid::cellEntered);
    grid.setRow(3);
    grid.setCol(4);
    // Setting row and column one after the other passes through two different cells, so the signal
    // comes twice.
    QCOMPARE(entered.count(), 2);
    // The view counts without the fixed row and column: grid cell (3, 4) is its (2, 3).
    QCOMPARE(grid.view()->currentRow(), 2);
    QCOMPARE(grid.view()->currentColumn(), 3);
    grid.setCol(4); // the same cell: no event
    QCOMPARE(entered.count(), 2);
    grid.setCol(0); // the number column can be current
    QCOMPARE(grid.col(), 0);
    QCOMPARE(entered.count(), 3);
    // A row past the end is clamped to the last one, 4 of the 5 rows, instead of being refused.
    grid.setRow(99);
    QCOMPARE(grid.row(), 4);
    // Text set without an address goes to the current cell, here row 4 of the number column, which
    // the view doesn't hold as a line cell.
    grid.setText(QStringLiteral("t"));
    QCOMPARE(grid.textMatrix(4, 0), QStringLiteral("t"));
}

void tst_FlexGrid::clickingACellMovesTheCursor()
{
    FlexGrid grid;
    grid.setRows(5);
    grid.setCols(4);
    grid.resize(500, 300);
    grid.show();
    // The view needs its real layout before the cell's rectangle can be used to aim the click.
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QSignalSpy entered(&grid, &FlexGrid::cellEntered);
    // View index (2, 1) is grid cell (3, 2), which the checks below expect.
    const QModelIndex index = grid.view()->model()->index(2, 1);
    QTest::mouseClick(grid.view()->viewport(), Qt::LeftButton, {}, grid.view()->visualRect(index).center());
    QCOMPARE(grid.row(), 3);
    QCOMPARE(grid.col(), 2);
    // A click changes row and column together and is told once, unlike setRow followed by setCol.
    QCOMPARE(entered.count(), 1);
}

void tst_FlexGrid::widthsInTwips_data()
{
    QTest::addColumn<int>("col");
    QTest::addColumn<int>("twips");
    QTest::addColumn<bool>("visible");
    QTest::newRow("line column") << 2 << 1000 << true;
    // A width of 0 hides the column, and the number column obeys the same rule although a header
    // draws it.
    QTest::newRow("hidden line column") << 2 << 0 << false;
    QTest::newRow("number column") << 0 << 600 << true;
    QTest::newRow("hidden number column") << 0 << 0 << false;
}

void tst_FlexGrid::widthsInTwips()
{
    QFETCH(int, col);
    QFETCH(int, twips);
    QFETCH(bool, visible);
    FlexGrid grid;
    grid.setCols(4);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    grid.setColWidth(col, twips);
    // The width must come back exactly as set, not recomputed from pixels. At 96 dpi a pixel is 15
    // twips, so 1000 twips is 66.7 pixels; a whole 67 would read back as 1005.
    QCOMPARE(grid.colWidth(col), twips);
    // Column 0 is the view's vertical header, so its width and visibility are asked there; the
    // other columns sit one lower in the view.
    const int pixels = col == 0 ? (grid.view()->verticalHeader()->isVisible() ? grid.view()->verticalHeader()->width() : 0)
                                : grid.view()->columnWidth(col - 1);
    QCOMPARE(pixels > 0, visible);
    if (visible)
        QVERIFY(qAbs(pixels * 1440.0 / grid.logicalDpiX() - twips) < 1440.0 / grid.logicalDpiX());
    // A width dragged by hand is read back from the view.
    if (col > 0 && visible) {
        grid.view()->horizontalHeader()->resizeSection(col - 1, 90);
        // The dragged size replaces the width set earlier: 90 pixels at 96 dpi reads as 1350
        // twips, no longer 1000.
        QCOMPARE(grid.colWidth(col), qRound(90 * 1440.0 / grid.logicalDpiX()));
    }
}

void tst_FlexGrid::formatStringBuildsTheStockInGrid()
{
    FlexGrid grid;
    grid.setFormatString(StockInFormat);
    QCOMPARE(grid.cols(), 18);
    // The four texts after the semicolon need the heading row and three lines, so the format also
    // raises the row count.
    QVERIFY(grid.rows() >= 4);
    // The first field holds only ^, so this heading comes from the part after the semicolon.
    QCOMPARE(grid.textMatrix(0, 0), QStringLiteral("序号"));
    // The ^ is taken off but the padding stays in the text.
    QCOMPARE(grid.textMatrix(0, 1), QStringLiteral(" 编码 "));
    QCOMPARE(grid.textMatrix(0, 17), QStringLiteral("包装规格"));
    QCOMPARE(grid.textMatrix(3, 0), QStringLiteral("3"));
    // The padded headings give the widths: the wider heading, the wider column.
    QVERIFY(grid.colWidth(2) > grid.colWidth(1));
    QVERIFY(grid.colWidth(0) > 0);
    const auto headingAlign = grid.view()->horizontalHeaderItem(0)->textAlignment() & Qt::AlignHorizontal_Mask;
    QCOMPARE(headingAlign, int(Qt::AlignHCenter));
    // Header item 16 is grid column 17, whose field has no ^ and so falls to the left.
    const auto lastAlign = grid.view()->horizontalHeaderItem(16)->textAlignment() & Qt::AlignHorizontal_Mask;
    QCOMPARE(lastAlign, int(Qt::AlignLeft));
}

void tst_FlexGrid::cellRectFollowsScrolling()
{
    FlexGrid grid;
    grid.setCols(5);
    grid.setRows(200);
    grid.resize(400, 240);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // The rectangle is in the grid's own coordinates, not the viewport's, which is why the grid's
    // rect can contain it and a heading can be compared with a line cell.
    const QRect first = grid.cellRect(1, 2);
    QVERIFY(!first.isEmpty());
    QVERIFY(grid.rect().contains(first));
    const QRect heading = grid.cellRect(0, 2);
    QCOMPARE(heading.left(), first.left());
    QVERIFY(heading.bottom() < first.top());
    QVERIFY(grid.cellRect(150, 2).isEmpty()); // far below the visible lines
    grid.view()->scrollToBottom();
    // A cell scrolled out of sight gives an empty rectangle, so callers must test for that before
    // placing anything over it.
    QVERIFY(grid.cellRect(1, 2).isEmpty());
    QVERIFY(!grid.cellRect(199, 2).isEmpty());
    QVERIFY(!grid.cellRect(199, 0).isEmpty()); // the number column stays in sight
}

void tst_FlexGrid::grabShowsChineseLines()
{
    FlexGrid grid;
    grid.setFormatString(StockInFormat);
    // The format built only the first lines; this grows the grid to the heading and ten lines,
    // which are then numbered by hand because the grid doesn't number them itself.
    grid.setRows(11);
    const QStringList names = {QStringLiteral("阿莫西林胶囊"), QStringLiteral("复方甘草片"), QStringLiteral("板蓝根颗粒")};
    for (int r = 1; r < grid.rows(); ++r)
        grid.setTextMatrix(r, 0, QString::number(r));
    for (int i = 0; i < names.size(); ++i) {
        // The codes come out as 0101, 0102 and 0103.
        grid.setTextMatrix(i + 1, 1, QStringLiteral("010%1").arg(i + 1));
        grid.setTextMatrix(i + 1, 2, names[i]);
        grid.setTextMatrix(i + 1, 3, QStringLiteral("0.25g*24粒"));
        grid.setTextMatrix(i + 1, 5, QStringLiteral("盒"));
        grid.setTextMatrix(i + 1, 6, QStringLiteral("10"));
    }
    grid.setColWidth(2, 1500); // as the windows restore saved widths
    grid.setColWidth(3, 1400);
    grid.setRow(2);
    grid.setCol(2);
    grid.resize(1100, 320);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Only the saving is checked. The picture is meant to be looked at, so a change in drawing
    // alone won't fail this test.
    QVERIFY(grid.grab().save(qz::test::shotPath(QStringLiteral("qz_flexgrid.png"))));
}

QTEST_MAIN(tst_FlexGrid)
#include "tst_flexgrid.moc"
