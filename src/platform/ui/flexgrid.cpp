/*
 * Presents a table widget as a grid whose row 0 and column 0 are fixed: grid cell (3, 2) is the
 * table's item (2, 1), while the fixed cells live in the two headers and a corner label. The
 * grid's own m_row and m_col can stand on a fixed cell, which the table cannot, so they are kept
 * here and pushed to the view. While code changes the view, m_syncing stops the signal handlers
 * from taking the change for the clerk's. Column widths are kept in twips beside the view's
 * pixels, and text, font and width changes lead to fitColumn().
 */
#include "platform/ui/flexgrid.h"

#include "platform/ui/columnfit.h"
#include "platform/ui/shownprice.h"
#include "platform/ui/twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace qz::ui {

// The view keeps the fixed row in its horizontal header and the fixed column in its vertical
// header, so both stay in sight while the lines scroll; the heading of the number column sits
// in a label over the corner.
class FlexGridTable : public QTableWidget {
public:
    FlexGridTable(FlexGrid* grid)
        : QTableWidget(grid)
        , corner(new QLabel(this))
        , m_grid(grid)
    {
        corner->setAlignment(Qt::AlignCenter);
        corner->setAutoFillBackground(true);
        corner->setBackgroundRole(QPalette::Button);
        corner->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        setCornerButtonEnabled(false);
    }

    QLabel* corner;

protected:
    void updateGeometries() override
    {
        // The base class lays out the headers first; the corner label is then placed from their
        // new sizes.
        QTableWidget::updateGeometries();
        placeCorner();
    }

    void changeEvent(QEvent* event) override
    {
        QTableWidget::changeEvent(event);
        // A window scaled to its screen gives the grid another font after its texts were in.
        if (event->type() == QEvent::FontChange)
            m_grid->fitAll();
    }

public:
    void placeCorner()
    {
        const int w = verticalHeader()->isVisible() ? verticalHeader()->width() : 0;
        const int h = horizontalHeader()->isVisible() ? horizontalHeader()->height() : 0;
        // The headers lie inside the table's frame, hence the offset by the frame width. With
        // either header hidden there is no corner and the label is hidden too.
        corner->setGeometry(frameWidth(), frameWidth(), w, h);
        corner->setVisible(w > 0 && h > 0);
        corner->raise();
    }

private:
    FlexGrid* m_grid;
};

namespace {

// Draws each line cell with the text the grid shows for it (shownText), aligned as its column's
// heading, so that a column turned left later (the saved widths' look) takes the cells written
// into it afterwards along.
class ShownCells : public QStyledItemDelegate {
public:
    ShownCells(FlexGrid* grid, QTableWidget* table)
        : QStyledItemDelegate(table)
        , m_grid(grid)
        , m_table(table)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base fills the option from the item first; only then can the text and alignment be
        // replaced. The index counts line cells from 0, so the grid's row and column are each one
        // more.
        QStyledItemDelegate::initStyleOption(option, index);
        // Other cells show their item's text, which the base has put in already.
        if ((option->features & QStyleOptionViewItem::HasDisplay) && m_grid->isPriceColumn(index.column() + 1))
            option->text = m_grid->shownText(index.row() + 1, index.column() + 1);
        if (const QTableWidgetItem* heading = m_table->horizontalHeaderItem(index.column()))
            option->displayAlignment = Qt::Alignment(heading->textAlignment());
    }

private:
    FlexGrid* m_grid;
    QTableWidget* m_table;
};

QTableWidgetItem* headerItem(int alignment)
{
    auto* item = new QTableWidgetItem(QString());
    item->setTextAlignment(Qt::Alignment(alignment | Qt::AlignVCenter));
    return item;
}

constexpr int DefaultAlignment = Qt::AlignLeft;
// A role of its own keeps the value apart from the displayed text, yet inside the item, so it
// travels with the item when rows shift.
constexpr int CellDataRole = Qt::UserRole + 1;
constexpr int NumberColumnPixels = 40;
constexpr int TextPadding = 10;

} // namespace

FlexGrid::FlexGrid(QWidget* parent)
    : QWidget(parent)
    , m_table(new FlexGridTable(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_table);
    // Giving the grid the focus gives it to the table, which handles the keys.
    setFocusProxy(m_table);

    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setItemDelegate(new ShownCells(this, m_table));
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionsClickable(false);
    m_table->horizontalHeader()->setHighlightSections(false);
    m_table->verticalHeader()->setSectionsClickable(false);
    m_table->verticalHeader()->setHighlightSections(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    // The fixed width stops the header from sizing itself to its texts; only applyWidth() changes
    // it later.
    m_table->verticalHeader()->setFixedWidth(NumberColumnPixels);

    // These three vectors hold one entry per grid column, column 0 included, and are indexed
    // directly elsewhere. The two entries match m_cols = 2, just as the 1 by 1 table below matches
    // a 2 by 2 grid.
    m_widthTwips = {-1, -1};
    m_alignments = {Qt::AlignCenter, DefaultAlignment};
    m_byClerk = {false, false};
    m_table->setRowCount(1);
    m_table->setColumnCount(1);
    ensureHeaderItems();
    syncViewCurrent();

    connect(m_table, &QTableWidget::currentCellChanged, this, [this](int r, int c, int, int) {
        // A negative index means the view has no current cell, which is normal while the grid's
        // cursor is on a fixed cell, so m_row and m_col are left alone.
        if (m_syncing || r < 0 || c < 0)
            return;
        if (r + 1 == m_row && c + 1 == m_col)
            return;
        m_row = r + 1;
        m_col = c + 1;
        emit cellEntered();
    });
    connect(m_table->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int logical, int, int) {
        // Any resize made while m_syncing is off counts as the clerk's, including one that code
        // makes directly through view().
        if (m_syncing || logical + 1 >= m_widthTwips.size())
            return;
        m_widthTwips[logical + 1] = -1; // resized by hand: the view's width counts again
        m_byClerk[logical + 1] = true;
    });
}

FlexGrid::~FlexGrid() = default;

QTableWidget* FlexGrid::view() const
{
    return m_table;
}

// Fills in the header items the table lacks. setTextMatrix(), clear() and applyAlignment() use
// these items without a null check, so every change that adds rows or columns has to be followed
// by this call.
void FlexGrid::ensureHeaderItems()
{
    for (int c = 0; c < m_table->columnCount(); ++c)
        if (!m_table->horizontalHeaderItem(c))
            m_table->setHorizontalHeaderItem(c, headerItem(m_alignments.value(c + 1, DefaultAlignment)));
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (!m_table->verticalHeaderItem(r))
            m_table->setVerticalHeaderItem(r, headerItem(Qt::AlignCenter));
}

void FlexGrid::setRows(int rows)
{
    rows = std::max(1, rows);
    if (rows == m_rows)
        return;
    m_rows = rows;
    m_table->setRowCount(rows - 1);
    ensureHeaderItems();
    // If the current row was cut off, the cursor moves to the last one left: shrinking from 5 rows
    // to 3 with row 4 current ends on row 2. With one row left it ends on the heading, row 0.
    setCurrent(std::min(m_row, rows - 1), m_col);
}

void FlexGrid::setCols(int cols)
{
    cols = std::max(1, cols);
    if (cols == m_cols)
        return;
    m_cols = cols;
    // The vectors grow before the table does, because ensureHeaderItems() reads the new columns'
    // alignments and the resize handler indexes by column. Price and whole-column settings are
    // keyed by column number and are not dropped here.
    m_widthTwips.resize(cols, -1);
    m_alignments.resize(cols, DefaultAlignment);
    m_byClerk.resize(cols, false);
    m_table->setColumnCount(cols - 1);
    ensureHeaderItems();
    setCurrent(m_row, std::min(m_col, cols - 1));
}

void FlexGrid::addRow()
{
    setRows(m_rows + 1);
}

void FlexGrid::insertRow(int row)
{
    // A row equal to m_rows is allowed and appends; row 0, the heading, cannot be displaced.
    // removeRow() has the tighter upper bound because its row must exist.
    if (row < 1 || row > m_rows)
        return;
    m_table->insertRow(row - 1);
    ++m_rows;
    ensureHeaderItems();
}

void FlexGrid::removeRow(int row)
{
    if (row < 1 || row >= m_rows)
        return;
    // The view may pick another current cell while the row goes; m_syncing keeps that choice out
    // of m_row. The grid then clamps its own row and pushes it back: removing row 4 of 5 while it
    // is current leaves row 3 current.
    m_syncing = true;
    m_table->removeRow(row - 1);
    m_syncing = false;
    --m_rows;
    m_row = std::min(m_row, m_rows - 1);
    syncViewCurrent();
}

void FlexGrid::setRow(int row)
{
    setCurrent(row, m_col);
}

void FlexGrid::setCol(int col)
{
    setCurrent(m_row, col);
}

void FlexGrid::setCurrent(int row, int col)
{
    // m_rows and m_cols are at least 1, so the upper bound never falls below 0, as std::clamp
    // requires. In a grid of 5 rows a request for row 9 gives row 4.
    row = std::clamp(row, 0, m_rows - 1);
    col = std::clamp(col, 0, m_cols - 1);
    const bool changed = row != m_row || col != m_col;
    m_row = row;
    m_col = col;
    // The fields and the view agree before the signal goes out, so a slot on cellEntered() reads
    // the new position from either.
    syncViewCurrent();
    if (changed)
        emit cellEntered();
}

void FlexGrid::syncViewCurrent()
{
    m_syncing = true;
    // A cell in row 0 or column 0 has no counterpart among the table's items, so the view is left
    // without a current cell.
    if (m_row >= 1 && m_col >= 1)
        m_table->setCurrentCell(m_row - 1, m_col - 1);
    else
        m_table->setCurrentCell(-1, -1);
    // The flag is a plain switch, not a counter: after this call it is off, even if a caller had
    // turned it on. Callers must therefore finish their own guarded work first.
    m_syncing = false;
}

QString FlexGrid::textMatrix(int row, int col) const
{
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols)
        return QString();
    if (row == 0 && col == 0)
        return m_table->corner->text();
    const QTableWidgetItem* item = row == 0   ? m_table->horizontalHeaderItem(col - 1)
                                   : col == 0 ? m_table->verticalHeaderItem(row - 1)
                                              : m_table->item(row - 1, col - 1);
    return item ? item->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols)
        return;
    if (row == 0 && col == 0) {
        m_table->corner->setText(text);
    } else if (row == 0) {
        m_table->horizontalHeaderItem(col - 1)->setText(text);
        fitColumn(col, 0);
    } else if (col == 0) {
        m_table->verticalHeaderItem(row - 1)->setText(text);
    } else if (QTableWidgetItem* item = m_table->item(row - 1, col - 1)) {
        // Writing the text a cell already has changes nothing and keeps the value stored behind
        // it.
        if (item->text() == text)
            return;
        // The stored value goes before the text changes, so a listener on the table never sees the
        // new text paired with the old value.
        item->setData(CellDataRole, QVariant());
        item->setText(text);
        fitColumn(col, row);
    } else if (!text.isEmpty()) {
        // An empty text for a cell without an item creates none, as a missing item already reads
        // as empty. A new item needs its alignment here because applyAlignment() reaches only
        // items that exist.
        item = new QTableWidgetItem(text);
        item->setTextAlignment(Qt::Alignment(m_alignments.value(col, DefaultAlignment) | Qt::AlignVCenter));
        m_table->setItem(row - 1, col - 1, item);
        fitColumn(col, row);
    }
}

void FlexGrid::clear()
{
    m_syncing = true;
    // This deletes the line items together with their stored values, and the view loses its
    // current cell; syncViewCurrent() at the end restores it. The header items stay and only lose
    // their texts.
    m_table->clearContents();
    m_syncing = false;
    m_table->corner->clear();
    for (int c = 0; c < m_table->columnCount(); ++c)
        m_table->horizontalHeaderItem(c)->setText(QString());
    for (int r = 0; r < m_table->rowCount(); ++r)
        m_table->verticalHeaderItem(r)->setText(QString());
    syncViewCurrent();
}

void FlexGrid::setPriceColumn(int col, int minDecimals)
{
    if (minDecimals < 0)
        m_priceDecimals.remove(col);
    else
        m_priceDecimals.insert(col, minDecimals);
    // Only the drawing changes, not the stored texts, so the table has to be told to repaint. The
    // fit follows because a price may show wider than its text. A minDecimals of 0 still makes a
    // price column.
    m_table->viewport()->update();
    fitColumn(col);
}

QString FlexGrid::shownText(int row, int col) const
{
    const QString text = textMatrix(row, col);
    const auto price = m_priceDecimals.constFind(col);
    if (row < 1 || price == m_priceDecimals.constEnd())
        return text;
    return ShownPriceText(text, *price);
}

QVariant FlexGrid::cellData(int row, int col) const
{
    if (row < 1 || col < 1 || row >= m_rows || col >= m_cols)
        return {};
    const QTableWidgetItem* item = m_table->item(row - 1, col - 1);
    return item ? item->data(CellDataRole) : QVariant();
}

void FlexGrid::setCellData(int row, int col, const QVariant& value)
{
    if (row < 1 || col < 1 || row >= m_rows || col >= m_cols)
        return;
    QTableWidgetItem* item = m_table->item(row - 1, col - 1);
    if (!item) {
        // Clearing the value of a cell that has no item needs no item. A valid value does get one,
        // with an empty text.
        if (!value.isValid())
            return;
        item = new QTableWidgetItem(QString());
        item->setTextAlignment(Qt::Alignment(m_alignments.value(col, DefaultAlignment) | Qt::AlignVCenter));
        m_table->setItem(row - 1, col - 1, item);
    }
    item->setData(CellDataRole, value);
}

int FlexGrid::colWidth(int col) const
{
    if (col < 0 || col >= m_cols)
        return 0;
    // The stored twips are returned as they were set, since pixels would lose them: at 15 twips to
    // the pixel, 1000 twips is no whole number of pixels, so converting back could not give 1000.
    if (m_widthTwips[col] >= 0)
        return m_widthTwips[col];
    int pixels = 0;
    if (col == 0)
        pixels = m_table->verticalHeader()->isHidden() ? 0 : m_table->verticalHeader()->width();
    else
        pixels = m_table->columnWidth(col - 1);
    return PixelsToTwips(pixels, TwipsPerPixel(this));
}

void FlexGrid::setColWidth(int col, int twips)
{
    if (col < 0 || col >= m_cols)
        return;
    applyWidth(col, twips);
    // The mark must be cleared before the fit, because fitColumn() leaves a clerk's column alone.
    // setClerkColWidth() sets the mark and does not fit.
    m_byClerk[col] = false;
    fitColumn(col);
}

void FlexGrid::setClerkColWidth(int col, int twips)
{
    if (col < 0 || col >= m_cols)
        return;
    applyWidth(col, twips);
    m_byClerk[col] = true;
}

void FlexGrid::applyWidth(int col, int twips)
{
    twips = std::max(0, twips);
    const int pixels = TwipsToPixels(twips, TwipsPerPixel(this));
    // Without the guard the resize handler would mark this width as the clerk's. The twips are
    // stored only after the view has been resized.
    m_syncing = true;
    // Column 0 is the vertical header, so width 0 hides that header, and placeCorner() below then
    // hides its heading.
    if (col == 0) {
        m_table->verticalHeader()->setVisible(pixels > 0);
        m_table->verticalHeader()->setFixedWidth(pixels);
    } else {
        m_table->setColumnWidth(col - 1, pixels);
    }
    m_syncing = false;
    m_widthTwips[col] = twips;
    m_table->placeCorner();
}

bool FlexGrid::isClerkColWidth(int col) const
{
    return m_byClerk.value(col, false);
}

void FlexGrid::setWholeColumn(int col, bool whole)
{
    if (col < 1)
        return;
    // A column beyond the present count is remembered and takes effect once it exists. Taking the
    // setting back leaves the width as it has grown.
    if (whole)
        m_whole.insert(col);
    else
        m_whole.remove(col);
    fitColumn(col);
}

void FlexGrid::fitColumn(int col, int row)
{
    // The range test has to come before m_byClerk is indexed.
    if (col < 1 || col >= m_cols || !m_whole.contains(col) || m_byClerk[col])
        return;
    const int shown = m_table->columnWidth(col - 1);
    // The heading alone (row 0), one line, or the heading and every line (row < 0); a price
    // column's cells as they show (ShownCells).
    ColumnFit fit;
    fit.heading = row <= 0;
    if (row == 0)
        fit.first = INT_MAX;
    else if (row > 0)
        fit.first = fit.last = row - 1;
    m_syncing = true;
    const int width = GrowColumnToFit(*m_table, col - 1, fit);
    m_syncing = false;
    // The twips are replaced only when the column really grew; otherwise the exact width that was
    // set would give way to a rounded one.
    if (width > shown)
        m_widthTwips[col] = PixelsToTwips(width, TwipsPerPixel(this));
}

void FlexGrid::fitAll()
{
    for (int c = 1; c < m_cols; ++c)
        fitColumn(c);
}

void FlexGrid::applyAlignment(int col)
{
    const Qt::Alignment alignment(m_alignments.value(col, DefaultAlignment) | Qt::AlignVCenter);
    // Column 0 keeps its centred texts; its alignment is recorded in m_alignments but not applied.
    if (col == 0)
        return;
    m_table->horizontalHeaderItem(col - 1)->setTextAlignment(alignment);
    for (int r = 0; r < m_table->rowCount(); ++r)
        if (QTableWidgetItem* item = m_table->item(r, col - 1))
            item->setTextAlignment(alignment);
}

// Splits the format into columns and column 0 texts, sets the counts, then gives each column its
// alignment, heading and width. The column count becomes exactly what the format names, and an
// empty format leaves just column 0; rows are added when needed but not removed.
void FlexGrid::setFormatString(const QString& format)
{
    const qsizetype semicolon = format.indexOf(QLatin1Char(';'));
    const QString columnPart = semicolon < 0 ? format : format.left(semicolon);
    const QStringList columns = columnPart.split(QLatin1Char('|'));
    const QStringList rowTexts = semicolon < 0 ? QStringList() : format.mid(semicolon + 1).split(QLatin1Char('|'));

    setCols(int(columns.size()));
    if (rowTexts.size() > m_rows)
        setRows(int(rowTexts.size()));

    // The headings were padded with blanks for a font whose Latin characters are half as wide
    // as a Chinese one; measuring them that way gives the widths they were padded for.
    const QFontMetrics metrics = m_table->horizontalHeader()->fontMetrics();
    const int em = metrics.horizontalAdvance(QChar(0x4E2D));
    // With em at 12 pixels, a heading of two Chinese characters and one blank measures 12 + 12 +
    // 6, plus 10 of padding, so 40 pixels.
    auto designWidth = [&](const QString& text) {
        int width = 0;
        for (const QChar ch : text)
            width += ch.unicode() < 0x80 ? em / 2 : em;
        return width + TextPadding;
    };
    for (int c = 0; c < columns.size(); ++c) {
        QString text = columns[c];
        int alignment = DefaultAlignment;
        if (text.startsWith(QLatin1Char('<'))) {
            text.remove(0, 1);
        } else if (text.startsWith(QLatin1Char('^'))) {
            alignment = Qt::AlignHCenter;
            text.remove(0, 1);
        } else if (text.startsWith(QLatin1Char('>'))) {
            alignment = Qt::AlignRight;
            text.remove(0, 1);
        }
        m_alignments[c] = alignment;
        applyAlignment(c);
        // Column 0's heading is replaced by the first text after ";" when there is one.
        setTextMatrix(0, c, text);
        int pixels = designWidth(text);
        // Column 0 has to hold the widest of its own heading and all the texts after the
        // semicolon.
        if (c == 0) {
            for (const QString& t : rowTexts)
                pixels = std::max(pixels, designWidth(t));
        }
        setColWidth(c, PixelsToTwips(pixels, TwipsPerPixel(this)));
        // setColWidth() has just stored a twips value; -1 discards it so that colWidth() reports
        // what the view has. The same call cleared the clerk's mark, so a new format replaces
        // widths set by hand.
        m_widthTwips[c] = -1;
    }
    for (int r = 0; r < rowTexts.size(); ++r)
        setTextMatrix(r, 0, rowTexts[r]);
}

QRect FlexGrid::cellRect(int row, int col) const
{
    if (row < 0 || col < 0 || row >= m_rows || col >= m_cols)
        return QRect();
    const QHeaderView* hh = m_table->horizontalHeader();
    const QHeaderView* vh = m_table->verticalHeader();
    int x = 0;
    int w = 0;
    int y = 0;
    int h = 0;
    // The two axes can start from different widgets: a line number in column 0 takes x from the
    // corner label and y from the scrolling viewport. Each is mapped to this widget separately.
    QWidget* xFrom = nullptr; // the widget whose coordinates x is in
    QWidget* yFrom = nullptr;
    if (col == 0) {
        xFrom = m_table->corner;
        w = vh->isVisible() ? vh->width() : 0;
    } else {
        xFrom = m_table->viewport();
        x = hh->sectionViewportPosition(col - 1);
        w = hh->sectionSize(col - 1);
    }
    if (row == 0) {
        yFrom = m_table->corner;
        h = hh->isVisible() ? hh->height() : 0;
    } else {
        yFrom = m_table->viewport();
        y = vh->sectionViewportPosition(row - 1);
        h = vh->sectionSize(row - 1);
    }
    const int left = xFrom->mapTo(const_cast<FlexGrid*>(this), QPoint(x, 0)).x();
    const int top = yFrom->mapTo(const_cast<FlexGrid*>(this), QPoint(0, y)).y();
    const QRect cell(left, top, w, h);
    if (row > 0 || col > 0) {
        const QRect viewport(m_table->viewport()->mapTo(const_cast<FlexGrid*>(this), QPoint(0, 0)),
                             m_table->viewport()->size());
        // Only a scrolling axis is tested, since a heading lies above the viewport and would
        // otherwise count as out of sight. QRect edges are inclusive: with a viewport from 20 to
        // 119, a cell starting at 119 is still in sight and one at 120 is not. A partly visible
        // cell is returned in full.
        if ((row > 0 && (cell.bottom() < viewport.top() || cell.top() > viewport.bottom()))
            || (col > 0 && (cell.right() < viewport.left() || cell.left() > viewport.right())))
            return QRect();
    }
    return cell;
}

} // namespace qz::ui
