// The three pop-up menus every working window shares, kept on one hidden owner `fmenu`: the
// grid menu `mnuCGJH` of the document windows (acting on ActiveDocumentForm), the list menu
// `MnuPopMenu` and the column menu `mnuColValue` of the list viewer and the data tree view
// (acting on CurrentListView). Also the plain rules behind the grid sorts and column values.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QTreeWidget;

namespace qz::ui { class FlexGrid; }

namespace qz::shell {

// --- Rules -------------------------------------------------------------------------------

// The order the grid menu's sorts give the data rows, as former positions (0-based into
// codes, the drug codes of rows 1, 2, …). Each code is read by its leading number.
// Ascending: rows with a code whose value is below 99999999 first, by value; then every other
// row (no code, or a value of 99999999 or more) in its former order.
// Descending: rows whose value is above 0 first, by value; then every other row (no code, a
// code that is no number, or a negative one) in its former order.
// Equal values keep their order. A code that reads 0 takes its place among the ordered rows
// without drawing a free row up with it: free rows always end up behind the lines.
// A code beyond the range of a number throws OverflowError.
QList<int> CodeSortOrder(const QStringList& codes, bool ascending);

// Reorders the data rows of mfG by CodeSortOrder of column 1; whole rows travel, column 0 (the
// row number) included, nothing is renumbered. mfg2 (the sales window's cost grid) moves row
// for row with it. Returns false, with nothing moved, when a code cannot be read.
bool SortGridByCode(ui::FlexGrid& mfG, ui::FlexGrid* mfg2, bool ascending);

// The four values of the column menu over every item of a list.
enum class ColumnValue { Sum, Average, Largest, Smallest };

// The value over column (1-based, as the column header's index) of every item of the list,
// each cell read by its leading number. None for a column the list does not have, and for
// the average, largest and smallest of an empty list (the sum of an empty list is 0). The first
// column (the item's own text) is summed like any other: a code column has values worth adding.
std::optional<double> ColumnValueOf(const QTreeWidget& list, int column, ColumnValue what);

// header & " 合计数:" & value (" 平均数:", " 最大数:", " 最小数:"), the value in its plain text.
QString ColumnValueMessage(const QString& header, ColumnValue what, double value);

// Grid lines between the cells of a list (the list menu's 网格行), which a tree list does not
// draw of its own.
void SetListGridLines(QTreeWidget* list, bool on);
bool ListGridLines(const QTreeWidget* list);

// --- Shared references and hooks ---------------------------------------------------------

// `CurrentColumnHeader`: the 1-based index of the column header of CurrentListView that the
// column menu acts on; the list viewer and the data tree view set it before popping the
// column menu up. 0: none.
int& CurrentColumnHeader();

// What the shared menus hand to windows of other parts of the program. Each hook is set by
// the part that owns the work; an unset hook makes its item do nothing.
struct SharedMenuHooks {
    // Grid menu, on ActiveDocumentForm: 导出本单明细表 (also called straight by the sales
    // window), 导出可读入的本单 and 读入导出的单据.
    std::function<void()> dataOut;
    std::function<void()> dataWrite;
    std::function<void()> dataRead;
    // List menu, on CurrentListView: preview (true) or print (false) the list; export it.
    std::function<void(bool preview, QTreeWidget* list)> printListViewList;
    std::function<void(QTreeWidget* list)> exportListView;
    // List menu 刷新: the list viewer reopens its source and refills itself.
    std::function<void()> refreshListViewer;
};
SharedMenuHooks& MenuHooks();

// --- The menu owner ----------------------------------------------------------------------

class fmenu : public QObject {
    Q_OBJECT

public:
    // Made on first use; the main window destroys it at shutdown. exists() asks without making.
    static fmenu& instance();
    static bool exists();
    static void destroy();

    ~fmenu() override;

    static QString Caption() { return QStringLiteral("菜单栏"); }

    // Prepares the grid menu right before a document window pops it up over its grid:
    // the four row items enabled exactly while bEdit, the list menu's 输出 exactly while not,
    // the row items named after iRow, the exchange items enabled for stock-in and sales only.
    void SetMenu(bool bEdit, int iRow);

    // Grid menu, "药品".
    QMenu* mnuCGJH;
    QAction* mnuRemove;
    QAction* mnuInser;
    QAction* mnuAddRow;
    QAction* mnuClearAll;
    QAction* mnuBianMaAsc;
    QAction* mnuBianMaDisc;
    QAction* mnuDataOut;
    QAction* mnuDataW;
    QAction* mnuDataIn;
    QAction* mnuPrintShui;
    QAction* mnuCancel;

    // List menu, "查看".
    QMenu* MnuPopMenu;
    QAction* mnuForeColor;
    QAction* nnuBackColor;
    QAction* mnuFont;
    QAction* mnuLargeView;
    QAction* mnuSmallView;
    QAction* mnuList;
    QAction* mnuReport;
    QAction* mnuMuliSel;
    QAction* mnuGridLines;
    QAction* mnuPreView;
    QAction* mnuPrint;
    QAction* mnuOut;
    QAction* mnuRrush;

    // Column menu, "列值".
    QMenu* mnuColValue;
    QAction* mnuSum;
    QAction* mnuMin;
    QAction* mnuMax;
    QAction* mnuAVG;
    QAction* mnuAce;
    QAction* mnuDec;

    // The handlers, also callable straight (the sales window calls mnuDataOut_Click).
    void mnuRemove_Click();
    void mnuInser_Click();
    void mnuAddRow_Click();
    void mnuClearAll_Click();
    void mnuBianMaAsc_Click() { sortByCode(true); }
    void mnuBianMaDisc_Click() { sortByCode(false); }
    void mnuDataOut_Click();
    void mnuDataW_Click();
    void mnuDataIn_Click();
    void mnuPrintShui_Click();

    void mnuMuliSel_Click();
    void mnuGridLines_Click();
    void mnuPreView_Click();
    void mnuPrint_Click();
    void mnuOut_Click();
    void mnuRrush_Click();

    void showColumnValue(ColumnValue what);
    void sortListByColumn(bool ascending);

private:
    fmenu();
    void buildGridMenu();
    void buildListMenu();
    void buildColumnMenu();
    void sortByCode(bool ascending);
};

} // namespace qz::shell
