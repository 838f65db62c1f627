/*
 * Builds three shared popup menus (line grid, list, column values) and carries out what is chosen
 * in them. One fmenu object is made on first use and deleted by destroy(). Grid commands find
 * their target through the active document reference and list commands through
 * widgets::CurrentListView(), both asked at the click, so the target must be set before an item is
 * chosen; the column commands also read CurrentColumnHeader(). Export, import, printing and
 * refreshing go through MenuHooks(), where an unset hook makes the click do nothing. Sorting and
 * column arithmetic stand apart as free functions.
 */
#include "shell/core/fmenu.h"

#include "alerts/cMsg.h"
#include "widgets/accesskeys.h"
#include "widgets/windowlook.h"
#include "platform/runtime/format.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/flexgrid.h"
#include "shell/core/activedocument.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <exception>
#include <utility>

namespace qz::shell {

// --- Rules -------------------------------------------------------------------------------

namespace {

// Codes at or above this value were never ordered by the ascending sort; they stay behind the
// ordered rows with the rows that have no code.
constexpr double UnorderedCode = 99999999;

} // namespace

// Returns positions in codes in their new order: the rows that take part, sorted by number, then
// the rest in the order they had. Ascending, the codes 30, empty, 5 and 100000000 give 2, 0, 1, 3:
// 5 and 30 are ordered, and the empty code and the one past UnorderedCode follow. Descending, the
// large code takes part and comes first.
QList<int> CodeSortOrder(const QStringList& codes, bool ascending)
{
    struct Row {
        int position;
        double value;
    };
    QList<Row> ordered;
    QList<int> rest;
    for (int i = 0; i < codes.size(); ++i) {
        const double value = rt::LeadingNumber(codes[i]);
        // The two directions do not leave out the same rows. Descending has no upper limit but
        // passes over numbers of zero or less; ascending takes a non-empty code of value 0.
        const bool takesPart = ascending ? (!codes[i].isEmpty() && value < UnorderedCode) : value > 0;
        if (takesPart)
            ordered.append({i, value});
        else
            rest.append(i);
    }
    // Stable, so lines with the same code, such as two batches of one drug, keep their order among
    // themselves.
    std::stable_sort(ordered.begin(), ordered.end(), [ascending](const Row& a, const Row& b) {
        return ascending ? a.value < b.value : a.value > b.value;
    });
    QList<int> order;
    order.reserve(codes.size());
    for (const Row& row : ordered)
        order.append(row.position);
    order.append(rest);
    return order;
}

namespace {

// Rewrites rows 1 .. order.size() of grid so that new row i + 1 holds former row order[i] + 1.
void applyRowOrder(ui::FlexGrid& grid, const QList<int>& order)
{
    // All cells are copied out before the first is written, since a target row may be the source
    // of a later one: with order 2, 0, 1 row 1 takes former row 3, and row 2 then needs the old
    // text of row 1.
    const int cols = grid.cols();
    QList<QStringList> former;
    former.reserve(order.size());
    for (int r = 1; r <= order.size(); ++r) {
        QStringList cells;
        for (int c = 0; c < cols; ++c)
            cells.append(grid.textMatrix(r, c));
        former.append(cells);
    }
    for (int i = 0; i < order.size(); ++i)
        for (int c = 0; c < cols; ++c)
            grid.setTextMatrix(i + 1, c, former[order[i]][c]);
}

} // namespace

// Sorts the data rows by the code in column 1 and gives the cost grid the same order, so each cost
// stays beside its line; row 0 is not touched. The order is complete before anything is written,
// so an exception while reading the codes returns false with both grids unchanged.
bool SortGridByCode(ui::FlexGrid& mfG, ui::FlexGrid* mfg2, bool ascending)
{
    QStringList codes;
    for (int r = 1; r < mfG.rows(); ++r)
        codes.append(mfG.textMatrix(r, 1));
    QList<int> order;
    try {
        order = CodeSortOrder(codes, ascending);
    } catch (const std::exception&) {
        return false;
    }
    applyRowOrder(mfG, order);
    if (mfg2) {
        // The cost grid is kept at mfG's row count by the sales window; rows it lacks read as
        // empty and are not written.
        applyRowOrder(*mfg2, order);
    }
    return true;
}

// column counts from 1, so 0 or a number past the last column gives no value. Cells of 2, 4 and 9
// give sum 15, average 5, largest 9 and smallest 2. A cell whose conversion throws cancels the
// whole result; it is not skipped.
std::optional<double> ColumnValueOf(const QTreeWidget& list, int column, ColumnValue what)
{
    const int c = column - 1;
    if (c < 0 || c >= list.columnCount())
        return std::nullopt;
    const int count = list.topLevelItemCount();
    // An empty list still has a sum, 0, but no largest or smallest, and its average would divide
    // by a count of zero.
    if (count == 0 && what != ColumnValue::Sum)
        return std::nullopt;
    try {
        double sum = 0;
        double largest = 0;
        double smallest = 0;
        for (int r = 0; r < count; ++r) {
            const double v = rt::LeadingNumber(list.topLevelItem(r)->text(c));
            sum += v;
            // The first row sets both extremes whatever its value; comparing with the initial 0
            // would report 0 as the largest of -5 and -2.
            if (r == 0 || v > largest)
                largest = v;
            if (r == 0 || v < smallest)
                smallest = v;
        }
        switch (what) {
        case ColumnValue::Sum: return sum;
        case ColumnValue::Average: return sum / count;
        case ColumnValue::Largest: return largest;
        case ColumnValue::Smallest: return smallest;
        }
    } catch (const std::exception&) {
        // Column values stop quietly at the first failure: nothing is shown.
    }
    return std::nullopt;
}

QString ColumnValueMessage(const QString& header, ColumnValue what, double value)
{
    QString label;
    switch (what) {
    case ColumnValue::Sum: label = QStringLiteral(" 合计数:"); break;
    case ColumnValue::Average: label = QStringLiteral(" 平均数:"); break;
    case ColumnValue::Largest: label = QStringLiteral(" 最大数:"); break;
    case ColumnValue::Smallest: label = QStringLiteral(" 最小数:"); break;
    }
    return header + label + rt::NumberText(value);
}

// --- Shared references and hooks ---------------------------------------------------------

int& CurrentColumnHeader()
{
    // Counted from 1, as its readers subtract 1. The initial 0 thus becomes column -1, which
    // ColumnValueOf and sortListByColumn both turn away. Callers set it through the returned
    // reference.
    static int index = 0;
    return index;
}

SharedMenuHooks& MenuHooks()
{
    static SharedMenuHooks hooks;
    return hooks;
}

// --- Grid lines of a list ----------------------------------------------------------------

namespace {

// A tree list draws no cell borders of its own; this delegate adds them on request and
// otherwise paints like the standard one.
class GridLinesDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool lines = false;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        if (!lines)
            return;
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid));
        // Only the bottom and right edges are drawn; the cells above and to the left supply the
        // other two, so no line is doubled.
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

} // namespace

void SetListGridLines(QTreeWidget* list, bool on)
{
    if (!list)
        return;
    // dynamic_cast, because GridLinesDelegate has no Q_OBJECT and qobject_cast needs it. A list
    // with any other delegate, such as the one Qt gives it at first, counts as having no lines, so
    // switching them off changes nothing.
    auto* delegate = dynamic_cast<GridLinesDelegate*>(list->itemDelegate());
    if (!delegate) {
        if (!on)
            return;
        // The list is made the parent and deletes the delegate, since setItemDelegate does not
        // take ownership. Once installed it stays, and later calls only change its flag.
        delegate = new GridLinesDelegate(list);
        list->setItemDelegate(delegate);
    }
    delegate->lines = on;
    // Qt knows nothing of the flag, so the list must be asked to repaint.
    list->viewport()->update();
}

bool ListGridLines(const QTreeWidget* list)
{
    if (!list)
        return false;
    auto* delegate = dynamic_cast<GridLinesDelegate*>(list->itemDelegate());
    return delegate && delegate->lines;
}

// --- The menu owner ----------------------------------------------------------------------

namespace {

// A plain pointer, not a static owner: menus must not outlive the application object, so
// the main window destroys them at shutdown rather than the program's exit.
fmenu*& theMenus()
{
    static fmenu* menus = nullptr;
    return menus;
}

QAction* addItem(QMenu* menu, const char* name, const QString& caption)
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    return action;
}

} // namespace

fmenu& fmenu::instance()
{
    // The menus are widgets, so the first call must come after the application object exists, and
    // on its thread.
    fmenu*& menus = theMenus();
    if (!menus)
        menus = new fmenu;
    return *menus;
}

bool fmenu::exists()
{
    return theMenus() != nullptr;
}

void fmenu::destroy()
{
    // The shared pointer is emptied before the delete runs, so exists() already answers false
    // while the destructor works. With no menus built this deletes null, which does nothing; a
    // later instance() would build new ones.
    delete std::exchange(theMenus(), nullptr);
}

fmenu::fmenu()
{
    setObjectName(QStringLiteral("fmenu"));
    buildGridMenu();
    buildListMenu();
    buildColumnMenu();
    // 插入行 &I and 读入导出的单据(&I) share their letter; it must still act.
    for (QMenu* menu : {mnuCGJH, MnuPopMenu, mnuColValue})
        widgets::FirstItemTakesAccessKey(menu);
}

fmenu::~fmenu()
{
    // The menus were created without a parent, so Qt does not delete them with this object. Their
    // actions are their children and go with them.
    delete mnuCGJH;
    delete MnuPopMenu;
    delete mnuColValue;
}

void fmenu::buildGridMenu()
{
    mnuCGJH = new QMenu(QStringLiteral("药品"));
    mnuCGJH->setObjectName(QStringLiteral("mnuCGJH"));
    QMenu* m = mnuCGJH;
    mnuRemove = addItem(m, "mnuRemove", QStringLiteral("移除行 &R"));
    m->addSeparator();
    mnuInser = addItem(m, "mnuInser", QStringLiteral("插入行 &I"));
    mnuAddRow = addItem(m, "mnuAddRow", QStringLiteral("增加行 &A"));
    mnuClearAll = addItem(m, "mnuClearAll", QStringLiteral("全部清除 &M"));
    m->addSeparator();
    mnuBianMaAsc = addItem(m, "mnuBianMaAsc", QStringLiteral("按药品编码升序 &S"));
    mnuBianMaDisc = addItem(m, "mnuBianMaDisc", QStringLiteral("按药品编码降序 &J"));
    m->addSeparator();
    mnuDataOut = addItem(m, "mnuDataOut", QStringLiteral("导出本单明细表(&O)"));
    m->addSeparator();
    mnuDataW = addItem(m, "mnuDataW", QStringLiteral("导出可读入的本单(&W)"));
    mnuDataIn = addItem(m, "mnuDataIn", QStringLiteral("读入导出的单据(&I)"));
    m->addSeparator();
    mnuPrintShui = addItem(m, "mnuPrintShui", QStringLiteral("税票辅助打印(&P)"));
    m->addSeparator();
    mnuCancel = addItem(m, "mnuCancel", QStringLiteral("取消 &C"));

    connect(mnuRemove, &QAction::triggered, this, &fmenu::mnuRemove_Click);
    connect(mnuInser, &QAction::triggered, this, &fmenu::mnuInser_Click);
    connect(mnuAddRow, &QAction::triggered, this, &fmenu::mnuAddRow_Click);
    connect(mnuClearAll, &QAction::triggered, this, &fmenu::mnuClearAll_Click);
    connect(mnuBianMaAsc, &QAction::triggered, this, &fmenu::mnuBianMaAsc_Click);
    connect(mnuBianMaDisc, &QAction::triggered, this, &fmenu::mnuBianMaDisc_Click);
    connect(mnuDataOut, &QAction::triggered, this, &fmenu::mnuDataOut_Click);
    connect(mnuDataW, &QAction::triggered, this, &fmenu::mnuDataW_Click);
    connect(mnuDataIn, &QAction::triggered, this, &fmenu::mnuDataIn_Click);
    connect(mnuPrintShui, &QAction::triggered, this, &fmenu::mnuPrintShui_Click);
    // 取消 only closes the menu, which choosing any item does.
}

void fmenu::buildListMenu()
{
    MnuPopMenu = new QMenu(QStringLiteral("查看"));
    MnuPopMenu->setObjectName(QStringLiteral("MnuPopMenu"));
    QMenu* m = MnuPopMenu;
    mnuForeColor = addItem(m, "mnuForeColor", QStringLiteral("前景色 &F"));
    nnuBackColor = addItem(m, "nnuBackColor", QStringLiteral("背景色 &B"));
    mnuFont = addItem(m, "mnuFont", QStringLiteral("字体 &N"));
    m->addSeparator();
    mnuLargeView = addItem(m, "mnuLargeView", QStringLiteral("大图标 &G"));
    mnuSmallView = addItem(m, "mnuSmallView", QStringLiteral("小图标 &S"));
    mnuList = addItem(m, "mnuList", QStringLiteral("列表 &L"));
    mnuReport = addItem(m, "mnuReport", QStringLiteral("报表 &R"));
    m->addSeparator();
    mnuMuliSel = addItem(m, "mnuMuliSel", QStringLiteral("多行选择 &M"));
    mnuGridLines = addItem(m, "mnuGridLines", QStringLiteral("网格行 &E"));
    m->addSeparator();
    mnuPreView = addItem(m, "mnuPreView", QStringLiteral("预览 &V"));
    mnuPrint = addItem(m, "mnuPrint", QStringLiteral("打印 &P"));
    mnuOut = addItem(m, "mnuOut", QStringLiteral("输出 &O"));
    m->addSeparator();
    mnuRrush = addItem(m, "mnuRrush", QStringLiteral("刷新 &H"));

    // The check marks are the menu's: they show the last choice made on any list.
    mnuMuliSel->setCheckable(true);
    mnuGridLines->setCheckable(true);

    // These lambdas take no argument, so the checked flag that triggered() sends is dropped and
    // cannot be taken for a parameter of the list functions.
    connect(mnuForeColor, &QAction::triggered, this, [] { widgets::SetListForeColor(); });
    connect(nnuBackColor, &QAction::triggered, this, [] { widgets::SetListBackColor(); });
    connect(mnuFont, &QAction::triggered, this, [] { widgets::SetListFont(); });
    connect(mnuLargeView, &QAction::triggered, this, [] { widgets::SetListViewMode(0); });
    connect(mnuSmallView, &QAction::triggered, this, [] { widgets::SetListViewMode(1); });
    connect(mnuList, &QAction::triggered, this, [] { widgets::SetListViewMode(2); });
    connect(mnuReport, &QAction::triggered, this, [] { widgets::SetListViewMode(3); });
    connect(mnuMuliSel, &QAction::triggered, this, &fmenu::mnuMuliSel_Click);
    connect(mnuGridLines, &QAction::triggered, this, &fmenu::mnuGridLines_Click);
    connect(mnuPreView, &QAction::triggered, this, &fmenu::mnuPreView_Click);
    connect(mnuPrint, &QAction::triggered, this, &fmenu::mnuPrint_Click);
    connect(mnuOut, &QAction::triggered, this, &fmenu::mnuOut_Click);
    connect(mnuRrush, &QAction::triggered, this, &fmenu::mnuRrush_Click);
}

void fmenu::buildColumnMenu()
{
    mnuColValue = new QMenu(QStringLiteral("列值"));
    mnuColValue->setObjectName(QStringLiteral("mnuColValue"));
    QMenu* m = mnuColValue;
    mnuSum = addItem(m, "mnuSum", QStringLiteral("合计值 &S"));
    mnuMin = addItem(m, "mnuMin", QStringLiteral("最小值 &I"));
    mnuMax = addItem(m, "mnuMax", QStringLiteral("最大值 &A"));
    mnuAVG = addItem(m, "mnuAVG", QStringLiteral("平均值 &V"));
    m->addSeparator();
    mnuAce = addItem(m, "mnuAce", QStringLiteral("升序 &C"));
    mnuDec = addItem(m, "mnuDec", QStringLiteral("降序 &D"));

    connect(mnuSum, &QAction::triggered, this, [this] { showColumnValue(ColumnValue::Sum); });
    connect(mnuMin, &QAction::triggered, this, [this] { showColumnValue(ColumnValue::Smallest); });
    connect(mnuMax, &QAction::triggered, this, [this] { showColumnValue(ColumnValue::Largest); });
    connect(mnuAVG, &QAction::triggered, this, [this] { showColumnValue(ColumnValue::Average); });
    connect(mnuAce, &QAction::triggered, this, [this] { sortListByColumn(true); });
    connect(mnuDec, &QAction::triggered, this, [this] { sortListByColumn(false); });
}

// Texts and states last until the next call, so this belongs before each showing of the menu.
// bEdit true enables the four row commands and disables 输出, which sits in the list menu; iRow 3
// gives 移除第3行 and 在第3行前插入行. The sort items and 税票辅助打印 are not touched, so their handlers check the
// active document themselves.
void fmenu::SetMenu(bool bEdit, int iRow)
{
    mnuAddRow->setEnabled(bEdit);
    mnuInser->setEnabled(bEdit);
    mnuClearAll->setEnabled(bEdit);
    mnuRemove->setEnabled(bEdit);
    // 输出 needs the export window, which sets its hook when it is there.
    mnuOut->setEnabled(!bEdit && bool(MenuHooks().exportListView));
    mnuRemove->setText(QStringLiteral("移除第") + QString::number(iRow) + QStringLiteral("行"));
    mnuInser->setText(QStringLiteral("在第") + QString::number(iRow) + QStringLiteral("行前插入行"));
    // With no active window, or one whose caption names no kind, this is empty and equals neither
    // value below, so both exchange items are disabled.
    const std::optional<DocumentKind> kind = ActiveDocumentForm().kind();
    const bool exchange = kind == DocumentKind::StockIn || kind == DocumentKind::Sale;
    mnuDataW->setEnabled(exchange);
    mnuDataIn->setEnabled(exchange);
}

namespace {

// The active document window, and the sales window's cost grid when the active one is it.
DocumentWindow* activeDocument()
{
    return ActiveDocumentForm().document();
}

ui::FlexGrid* costGrid(DocumentWindow& document)
{
    // A null result tells the row commands and the sort that there is no second grid to keep in
    // step.
    return document.kind() == DocumentKind::Sale ? document.mfg2() : nullptr;
}

} // namespace

// The row commands go step by step; a step the window cannot take is passed over.

void fmenu::mnuRemove_Click()
{
    DocumentWindow* document = activeDocument();
    if (!document)
        return;
    ui::FlexGrid* grid = document->mfG();
    // The cost row goes first, while the main grid's current row is still the one chosen. Both
    // grids must lose the same row, or the costs would stand beside the wrong lines.
    if (ui::FlexGrid* cost = costGrid(*document); cost && grid) {
        cost->setRow(grid->row());
        cost->removeRow(cost->row());
    }
    if (grid)
        grid->removeRow(grid->row());
    // The removal leaves a gap in the line numbers and one row fewer; this renumbers and restores
    // the minimum row count.
    document->SetFistColNum();
}

void fmenu::mnuInser_Click()
{
    DocumentWindow* document = activeDocument();
    if (!document)
        return;
    ui::FlexGrid* grid = document->mfG();
    // Inserted at the same row number as in the main grid and before that grid changes, so the two
    // stay matched row for row.
    if (ui::FlexGrid* cost = costGrid(*document); cost && grid)
        cost->insertRow(grid->row());
    if (grid)
        grid->insertRow(grid->row());
    document->SetFistColNum();
}

void fmenu::mnuAddRow_Click()
{
    DocumentWindow* document = activeDocument();
    if (!document)
        return;
    if (ui::FlexGrid* cost = costGrid(*document))
        cost->addRow();
    if (ui::FlexGrid* grid = document->mfG())
        grid->addRow();
    document->SetFistColNum();
}

void fmenu::mnuClearAll_Click()
{
    if (DocumentWindow* document = activeDocument())
        document->DoClear();
}

void fmenu::sortByCode(bool ascending)
{
    DocumentWindow* document = activeDocument();
    if (!document || !document->mfG())
        return;
    // The result is not used: a sort that fails leaves the grids unchanged and tells nobody.
    SortGridByCode(*document->mfG(), costGrid(*document), ascending);
}

void fmenu::mnuDataOut_Click()
{
    if (MenuHooks().dataOut)
        MenuHooks().dataOut();
}

void fmenu::mnuDataW_Click()
{
    if (MenuHooks().dataWrite)
        MenuHooks().dataWrite();
}

void fmenu::mnuDataIn_Click()
{
    if (MenuHooks().dataRead)
        MenuHooks().dataRead();
}

void fmenu::mnuPrintShui_Click()
{
    DocumentWindow* document = activeDocument();
    // SetMenu does not disable this item for other kinds, so the kind is tested at the click.
    if (document && document->kind() == DocumentKind::Sale)
        document->PrintShui();
}

void fmenu::mnuMuliSel_Click()
{
    // A checkable action changes its mark before it sends triggered, so isChecked() is already the
    // new state. Only the current list is changed; other lists keep their own mode although they
    // share the mark.
    if (QTreeWidget* list = widgets::CurrentListView())
        list->setSelectionMode(mnuMuliSel->isChecked() ? QAbstractItemView::ExtendedSelection
                                                       : QAbstractItemView::SingleSelection);
}

void fmenu::mnuGridLines_Click()
{
    SetListGridLines(widgets::CurrentListView(), mnuGridLines->isChecked());
}

void fmenu::mnuPreView_Click()
{
    QTreeWidget* list = widgets::CurrentListView();
    if (!list || !MenuHooks().printListViewList)
        return;
    list->setCursor(Qt::WaitCursor);
    MenuHooks().printListViewList(true, list);
    // The list is looked up again because the old pointer may no longer be valid if the list was
    // closed while the preview hook ran.
    if (QTreeWidget* still = widgets::CurrentListView())
        still->unsetCursor();
}

void fmenu::mnuPrint_Click()
{
    QTreeWidget* list = widgets::CurrentListView();
    // The first argument tells the shared hook what is wanted: false prints, true previews.
    if (list && MenuHooks().printListViewList)
        MenuHooks().printListViewList(false, list);
}

void fmenu::mnuOut_Click()
{
    QTreeWidget* list = widgets::CurrentListView();
    if (list && MenuHooks().exportListView)
        MenuHooks().exportListView(list);
}

void fmenu::mnuRrush_Click()
{
    if (!MenuHooks().refreshListViewer)
        return;
    try {
        MenuHooks().refreshListViewer();
    } catch (const std::exception&) {
        // A refill that fails leaves the list as it was; nobody is told.
    }
}

void fmenu::showColumnValue(ColumnValue what)
{
    QTreeWidget* list = widgets::CurrentListView();
    if (!list)
        return;
    const int column = CurrentColumnHeader();
    const std::optional<double> value = ColumnValueOf(*list, column, what);
    if (!value)
        return;
    // column - 1 is a valid index here, since ColumnValueOf has returned nothing for a column
    // outside the list.
    const QString header = list->headerItem() ? list->headerItem()->text(column - 1) : QString();
    try {
        alerts::DisplayAlert(this, ColumnValueMessage(header, what, *value), 3000, alerts::AlertSoundNotice);
    } catch (const std::exception&) {
        // An average too large to be written shows nothing, as any failed column value.
    }
}

void fmenu::sortListByColumn(bool ascending)
{
    QTreeWidget* list = widgets::CurrentListView();
    const int c = CurrentColumnHeader() - 1;
    if (!list || c < 0 || c >= list->columnCount())
        return;
    const Qt::SortOrder order = ascending ? Qt::AscendingOrder : Qt::DescendingOrder;
    // Sorted stays on, so rows the list viewer adds later fall into place as well.
    list->header()->setSortIndicator(c, order);
    // Turning sorting on sorts at once by the header's indicator, so the indicator has to be set
    // first; otherwise the list would be ordered by the column the header showed before.
    list->setSortingEnabled(true);
    list->sortItems(c, order);
}

} // namespace qz::shell
