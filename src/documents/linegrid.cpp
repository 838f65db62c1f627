/*
 * Floats a few shared editors over the current cell of a grid and writes what is typed straight
 * into that cell. Entering a cell runs EnterCell, which places the editor the column asks for;
 * keys, clicks and focus changes come back through eventFilter, which walks to another cell, lets
 * the hooks fill the line, or recomputes the line's amounts. Exact values handed in by the program
 * are kept beside the shown text and answer CellValue and Totals while the cell and its row's code
 * still match. The flags m_placing, m_walking and m_hiding mark the class's own changes, so its
 * handlers do not take them for the user's.
 */
#include "documents/linegrid.h"

#include "documents/cellvalues.h"
#include "data/documenttotals.h"

#include "widgets/gridhelpers.h"
#include "widgets/inputhelpers.h"
#include "widgets/windowlook.h"
#include "platform/runtime/currency.h"
#include "platform/runtime/dates.h"
#include "platform/runtime/format.h"
#include "platform/runtime/moneytext.h"
#include "platform/runtime/leadingnumber.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/shownprice.h"
#include "platform/ui/twips.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QCursor>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>

#include <cmath>

namespace qz::documents {

namespace {

QPixmap markerPixmap()
{
    // A small table with a pencil: the row being entered.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(0, 0, 128));
    p.setBrush(QColor(255, 255, 224));
    p.drawRect(1, 3, 11, 10);
    p.drawLine(1, 6, 12, 6);
    p.drawLine(5, 3, 5, 13);
    p.setPen(QPen(QColor(192, 0, 0), 2));
    p.drawLine(9, 14, 15, 6);
    return pm;
}

bool isArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

// Takes ten-thousandths, the unit LineTotals holds: 123400 is 12.34 and shows as "12.34".
QString LineTotals::Show(qint64 units)
{
    return rt::Format(rt::Currency::fromTenThousandths(units).toDouble(), QStringLiteral("0.00"));
}

namespace {

// The request can come as a ContextMenu event or as the key press itself. A ContextMenu event
// caused by the mouse answers false, since eventFilter handles the right button on its press.
bool isMenuKey(QEvent* event)
{
    if (event->type() == QEvent::ContextMenu)
        return static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    // The modifiers are compared for equality, so F10 with Ctrl and Shift together does not match.
    return ke->key() == Qt::Key_Menu || (ke->key() == Qt::Key_F10 && ke->modifiers() == Qt::ShiftModifier);
}

} // namespace

// The editors and the marker are children of the window, not of the grid. Their places must
// therefore be mapped from grid to window coordinates, and Qt deletes them with the window.
LineGrid::LineGrid(QWidget* window, ui::FlexGrid* grid, LineGridLayout layout, LineGridHooks hooks)
    : QObject(window)
    , m_window(window)
    , m_grid(grid)
    , m_layout(std::move(layout))
    , m_hooks(std::move(hooks))
{
    // Each editor starts hidden, because visibleEditor and hideAllBut judge by isHidden, and has
    // this object as its event filter, through which its keys and focus changes arrive.
    auto makeEdit = [&](const char* name) {
        auto* e = new QLineEdit(window);
        e->setObjectName(QString::fromLatin1(name));
        e->setFrame(false);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Text, QColor(0, 0xC0, 0));
        e->setPalette(pal);
        e->hide();
        e->installEventFilter(this);
        return e;
    };
    m_code = makeEdit("txtBianMa");
    m_code->setFont(QFont(QStringLiteral("宋体"), 10));
    m_name = makeEdit("txtMingCheng");
    m_text = makeEdit("txtGuiGe");
    m_number = makeEdit("txtMoney");
    widgets::NumericKeyFilter::install(m_number);

    m_unit = new QComboBox(window);
    m_unit->setObjectName(QStringLiteral("cboDanWei"));
    m_unit->setEditable(false);
    m_unit->hide();
    m_unit->installEventFilter(this);

    m_marker = new QLabel(window);
    m_marker->setObjectName(QStringLiteral("Img"));
    m_marker->setPixmap(markerPixmap());
    m_marker->setAlignment(Qt::AlignCenter);
    m_marker->hide();
    m_marker->installEventFilter(this);

    m_grid->setTag(m_layout.tag);
    for (auto p = m_layout.priceColumns.cbegin(); p != m_layout.priceColumns.cend(); ++p)
        m_grid->setPriceColumn(p.key(), p.value());
    for (int col : m_layout.wholeColumns)
        m_grid->setWholeColumn(col, true);

    // Loading an editor also fires textChanged. Without the m_placing test, merely entering a
    // price cell would write its shortened display over the exact digits in the cell.
    connect(m_code, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_placing)
            writeCell(t);
    });
    connect(m_name, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_placing)
            writeCell(t);
    });
    connect(m_number, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_placing)
            writeCell(t);
    });
    // With textEditorWritesUsedRowsOnly set, text typed on a row without a code stays in the
    // editor and does not reach the cell.
    connect(m_text, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!m_placing && (!m_layout.textEditorWritesUsedRowsOnly || IsRowInUse(m_grid->row())))
            writeCell(t);
    });
    // A combo with nothing selected has an empty text; skipping it keeps the unit already in the
    // cell.
    connect(m_unit, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (!m_placing && !t.isEmpty())
            writeCell(t);
    });

    // A walk may set row and column in two steps. Holding EnterCell back meanwhile keeps an editor
    // from being placed on the cell in between; applyWalk calls it once when the move is complete.
    connect(m_grid, &ui::FlexGrid::cellEntered, this, [this] {
        if (!m_walking && !m_placing)
            EnterCell();
    });
    // Mouse events arrive at the table's viewport and key events at the table itself, so both need
    // the filter.
    QTableWidget* view = m_grid->view();
    view->viewport()->installEventFilter(this);
    view->installEventFilter(this);
    // Editors and marker sit at fixed window coordinates and would stay behind while the cells
    // scroll away under them. They return when a cell is next entered.
    auto hideOnScroll = [this] { CltVisible(false, true); };
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, hideOnScroll);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, hideOnScroll);
    // A column grows while its cell is typed in (a price of hundreds): the editor grows with it.
    connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { followCell(); });
}

LineGrid::~LineGrid() = default;

QWidget* LineGrid::editorOf(CellEditor editor) const
{
    switch (editor) {
    case CellEditor::Code: return m_code;
    case CellEditor::Name: return m_name;
    case CellEditor::Text: return m_text;
    case CellEditor::Number: return m_number;
    case CellEditor::Unit: return m_unit;
    case CellEditor::None: break;
    }
    return nullptr;
}

QWidget* LineGrid::visibleEditor() const
{
    // isHidden tells whether the editor itself was hidden, so the answer does not depend on the
    // window being on screen.
    for (QWidget* w : {static_cast<QWidget*>(m_code), static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_text),
                       static_cast<QWidget*>(m_number), static_cast<QWidget*>(m_unit)})
        if (!w->isHidden())
            return w;
    return nullptr;
}

// The editors list may end at the last editable column; a column beyond it, or a negative one, has
// no editor.
CellEditor LineGrid::columnEditor(int col) const
{
    return col >= 0 && col < m_layout.editors.size() ? m_layout.editors.at(col) : CellEditor::None;
}

// The inverse of editorOf. It answers None for the table, its viewport and the marker, which is
// how eventFilter tells them from the editors.
CellEditor LineGrid::editorKind(QObject* editor) const
{
    if (editor == m_code) return CellEditor::Code;
    if (editor == m_name) return CellEditor::Name;
    if (editor == m_text) return CellEditor::Text;
    if (editor == m_number) return CellEditor::Number;
    if (editor == m_unit) return CellEditor::Unit;
    return CellEditor::None;
}

// Row 0 holds the headings, so lines start at 1; a row outside the grid is simply not in use.
bool LineGrid::IsRowInUse(int row) const
{
    return row >= 1 && row < m_grid->rows() && !m_grid->textMatrix(row, m_layout.codeColumn).isEmpty();
}

QList<int> LineGrid::RowsInUse() const
{
    QList<int> rows;
    for (int r = 1; r < m_grid->rows(); ++r)
        if (IsRowInUse(r))
            rows << r;
    return rows;
}

LineTotals LineGrid::Totals() const
{
    LineTotals t;
    try {
        if (m_layout.marginOfDifference) {
            // A count: price × before-count and price × count, read as the store reads them.
            std::vector<data::CountLine> lines;
            // The values go in as before-count, count, price. In this mode costColumn holds the
            // before-count, saleColumn the count and quantityColumn the price.
            for (int r : RowsInUse())
                lines.push_back({CellValue(r, m_layout.costColumn).toDouble(), CellValue(r, m_layout.saleColumn).toDouble(),
                                 CellValue(r, m_layout.quantityColumn).toDouble()});
            const data::CountTotals c = data::CountTotalsOf(lines);
            t.cost = c.before.tenThousandths();
            t.sale = c.after.tenThousandths();
            t.margin = c.difference.tenThousandths();
            return t;
        }
        rt::Currency cost, sale, difference;
        for (int r : RowsInUse()) {
            // CellValue prefers the stored value, so an untouched price counts with all its digits
            // and not as the cell shows it.
            const double q = CellValue(r, m_layout.quantityColumn).toDouble();
            const double costPrice = CellValue(r, m_layout.costColumn).toDouble();
            const double salePrice = CellValue(r, m_layout.saleColumn).toDouble();
            cost += rt::CentsOf(q * costPrice);
            sale += rt::CentsOf(q * salePrice);
        }
        t.cost = cost.tenThousandths();
        t.sale = sale.tenThousandths();
        // Taken from the two rounded sums rather than summed by line, so sale less cost equals
        // margin to the cent.
        t.margin = (sale - cost).tenThousandths();
    } catch (const std::exception&) {
        // Beyond the currency range: the caller shows no totals and refuses to store them.
        t = LineTotals{};
        t.ok = false;
    }
    return t;
}

// The row's code is recorded as it stands now. Write the code cell before the other cells of the
// row, or their entries will no longer match and their stored values will be ignored.
void LineGrid::SetStoredCell(int row, int col, const QString& shown, const QVariant& stored)
{
    m_grid->setTextMatrix(row, col, shown);
    m_stored.insert(key(row, col), Stored{shown, m_grid->textMatrix(row, m_layout.codeColumn), stored});
}

// Entries are not removed when a cell changes; each read compares the text and the row's code
// instead. Typing the shown text back therefore makes the stored value count again.
std::optional<QVariant> LineGrid::StoredValue(int row, int col) const
{
    const auto it = m_stored.constFind(key(row, col));
    if (it == m_stored.constEnd())
        return std::nullopt;
    if (m_grid->textMatrix(row, col) != it->shown || m_grid->textMatrix(row, m_layout.codeColumn) != it->code)
        return std::nullopt;
    return it->value;
}

// Once the stored value no longer applies, the answer is the number read from the cell's text, not
// the text itself. Use the overload with the number flag for columns that hold words.
QVariant LineGrid::CellValue(int row, int col) const
{
    if (const auto stored = StoredValue(row, col))
        return *stored;
    const QString text = m_grid->textMatrix(row, col);
    return numberOf(text);
}

void LineGrid::ForgetStoredValues()
{
    m_stored.clear();
}

// Passing null hides every editor.
void LineGrid::hideAllBut(QWidget* keep)
{
    for (QWidget* w : {static_cast<QWidget*>(m_code), static_cast<QWidget*>(m_name), static_cast<QWidget*>(m_text),
                       static_cast<QWidget*>(m_number), static_cast<QWidget*>(m_unit)})
        if (w != keep && !w->isHidden()) {
            // Hiding the focused widget sends it a FocusOut at once. The flag makes eventFilter
            // ignore that event, which would otherwise look the code up and perhaps clear it.
            m_hiding = true;
            w->hide();
            m_hiding = false;
        }
}

void LineGrid::CltVisible(bool /*bVisible*/, bool alsoMarker)
{
    // The argument never showed anything: the editors come back only by entering a cell.
    hideAllBut(nullptr);
    if (alsoMarker)
        m_marker->hide();
}

void LineGrid::SetFistColNum(int minRows)
{
    if (m_grid->rows() < minRows)
        m_grid->setRows(minRows);
    for (int r = 1; r < m_grid->rows(); ++r)
        m_grid->setTextMatrix(r, 0, QString::number(r));
    CltVisible(false, true);
}

void LineGrid::LoadGridColWidths()
{
    try {
        widgets::LoadGridColWidths(*m_grid);
    } catch (const std::exception&) {
        // Widths are a look only: a settings store that cannot be read leaves the format's.
    }
}

void LineGrid::SaveGridColWidths()
{
    try {
        widgets::SaveGridColWidths(*m_grid);
    } catch (const std::exception&) {
        // Losing the widths of one session is not worth stopping the window from closing.
    }
}

void LineGrid::DoClear(int minRows)
{
    // Keeps a cellEntered signal from placing an editor while the grid is being rebuilt.
    m_placing = true;
    m_grid->clear();
    m_grid->setFormatString(m_layout.format);
    m_placing = false;
    // Has to follow setFormatString, which brings the format's own widths and would undo the saved
    // ones.
    LoadGridColWidths();
    ForgetStoredValues();
    SetFistColNum(minRows);
}

void LineGrid::ShowAllColumns(bool all)
{
    if (all) {
        m_placing = true;
        m_grid->setFormatString(m_layout.format);
        m_placing = false;
    } else {
        LoadGridColWidths();
    }
}

// Writes to the grid's current cell, not to m_editorRow and m_editorCol, so it must run before the
// cursor moves on. It ends with m_placing false rather than restoring it, so it must not be called
// inside another section that relies on the flag.
void LineGrid::writeCell(const QString& text)
{
    m_placing = true; // the write must not re-place the editor being typed in
    m_grid->setCol(m_grid->col());
    m_grid->setText(text);
    m_placing = false;
}

void LineGrid::placeTextEditor(QLineEdit* editor)
{
    const QRect cell = m_grid->cellRect(m_grid->row(), m_grid->col());
    // An empty rectangle leaves nothing to lay an editor over, so the previous one is put away too
    // rather than left on another cell.
    if (cell.isEmpty()) {
        hideAllBut(nullptr);
        return;
    }
    const QPoint at = m_grid->mapTo(m_window, cell.topLeft());
    // The editor is no taller than its natural height and is centred: in a cell 30 high, an editor
    // of 20 sits 5 below the top.
    const int h = std::min(cell.height(), editor->sizeHint().height());
    editor->setGeometry(at.x(), at.y() + (cell.height() - h) / 2, cell.width(), h);
    m_placing = true;
    // A price shows as in its cell; the cell keeps its digits until the clerk types over them.
    editor->setText(m_grid->shownText(m_grid->row(), m_grid->col()));
    m_placing = false;
    // The first key typed into a cell just entered replaces what it holds, as in any grid;
    // the caret stays after the last character, so Right still leaves the cell at once.
    editor->selectAll();
    // The old editor must be hidden before the new one takes the focus. Its FocusOut then falls
    // under m_hiding and is not handled as leaving the cell.
    hideAllBut(editor);
    editor->show();
    editor->raise();
    editor->setFocus(Qt::OtherFocusReason);
    // EnterCell, followCell and the FocusOut handling use this pair to know which cell the editor
    // belongs to after the grid's cursor has moved.
    m_editorRow = m_grid->row();
    m_editorCol = m_grid->col();
}

void LineGrid::followCell()
{
    QWidget* editor = visibleEditor();
    if (!editor)
        return;
    // Measured on the cell the editor was placed on, which need not be the grid's current one.
    const QRect cell = m_grid->cellRect(m_editorRow, m_editorCol);
    if (cell.isEmpty())
        return;
    const QPoint at = m_grid->mapTo(m_window, cell.topLeft());
    if (editor == m_unit) {
        m_unit->setGeometry(at.x(), at.y(), cell.width(), m_unit->height());
        return;
    }
    // Only the left edge and the width follow the column; the vertical place keeps the centring
    // done by placeTextEditor.
    editor->setGeometry(at.x(), editor->y(), cell.width(), editor->height());
}

void LineGrid::placeUnitCombo()
{
    const int row = m_grid->row();
    const QRect cell = m_grid->cellRect(row, m_grid->col());
    // Adding items to an empty combo selects the first one. Without the flag, that selection would
    // overwrite the unit in the cell.
    m_placing = true;
    m_unit->clear();
    if (m_hooks.unitsOf)
        m_unit->addItems(m_hooks.unitsOf(m_grid->textMatrix(row, m_layout.codeColumn)));
    // findText gives -1 for a unit that is not in the list; the combo then shows no choice and the
    // cell keeps its text.
    m_unit->setCurrentIndex(m_unit->findText(m_grid->text()));
    m_placing = false;
    if (cell.isEmpty()) {
        hideAllBut(nullptr);
        return;
    }
    const QPoint at = m_grid->mapTo(m_window, cell.topLeft());
    m_unit->setGeometry(at.x(), at.y(), cell.width(), std::max(cell.height(), m_unit->sizeHint().height()));
    hideAllBut(m_unit);
    m_unit->show();
    m_unit->raise();
    m_unit->setFocus(Qt::OtherFocusReason);
    m_editorRow = row;
    m_editorCol = m_grid->col();
}

void LineGrid::EnterCell()
{
    // Without an isEditing hook the grid counts as read-only and no editor is placed.
    if (!m_hooks.isEditing || !m_hooks.isEditing())
        return;
    // An expiry that is not a date keeps its editor: the cursor goes back to it.
    if (m_editorRow > 0 && !m_text->isHidden() && (m_grid->row() != m_editorRow || m_grid->col() != m_editorCol)
        && !leaveEditor(m_text)) {
        // The cursor is put back under m_walking, so the two moves do not start EnterCell again.
        m_walking = true;
        m_grid->setRow(m_editorRow);
        m_grid->setCol(m_editorCol);
        m_walking = false;
        m_text->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QRect rowCell = m_grid->cellRect(m_grid->row(), 0);
    if (!rowCell.isEmpty()) {
        const QPoint at = m_grid->mapTo(m_window, rowCell.topLeft());
        // The left edge comes from the grid, not from the cell, so the marker stays at the border
        // whatever the horizontal scroll. It is at least 16 wide to hold the pixmap.
        m_marker->setGeometry(m_grid->mapTo(m_window, QPoint(0, 0)).x(), at.y(), std::max(rowCell.width(), 16),
                              rowCell.height());
        m_marker->show();
        m_marker->raise();
    }
    switch (columnEditor(m_grid->col())) {
    case CellEditor::Code: placeTextEditor(m_code); break;
    case CellEditor::Name: placeTextEditor(m_name); break;
    case CellEditor::Text: placeTextEditor(m_text); break;
    case CellEditor::Number: placeTextEditor(m_number); break;
    case CellEditor::Unit: placeUnitCombo(); break;
    case CellEditor::None: hideAllBut(nullptr); break;
    }
}

// True means the cursor may go. Only the text editor on the expiry column can refuse, and only on
// a row in use, so an empty line can be left without a date. Each refusal raises the alert.
bool LineGrid::leaveEditor(QWidget* editor)
{
    if (editor != m_text || m_layout.expiryColumn < 0 || m_editorCol != m_layout.expiryColumn)
        return true;
    if (!IsRowInUse(m_editorRow) || rt::ParseExpiryText(m_text->text()))
        return true;
    if (m_hooks.alert)
        m_hooks.alert(QStringLiteral("必须输入药品有效期！"));
    return false;
}

// In "12.5", Right leaves with the caret at 4 but only moves it when at 2; Left leaves only at 0.
// A single held modifier out of walkModifiers lifts this rule. Up and Down are not tied to the
// caret.
bool LineGrid::caretAllows(QLineEdit* editor, int key, Qt::KeyboardModifiers mods) const
{
    if (mods & m_layout.walkModifiers)
        return true;
    if (key == Qt::Key_Left)
        return editor->cursorPosition() == 0;
    if (key == Qt::Key_Right)
        return editor->cursorPosition() == editor->text().size();
    return true;
}

// A row naming the column wins over a row with -1, wherever the two stand in the table. Among
// equal rows the first counts.
std::optional<KeyWalk> LineGrid::FindWalk(CellEditor editor, int key, int column) const
{
    for (const KeyWalk& w : m_layout.walks)
        if (w.editor == editor && w.key == key && w.fromColumn == column)
            return w;
    for (const KeyWalk& w : m_layout.walks)
        if (w.editor == editor && w.key == key && w.fromColumn == -1)
            return w;
    return std::nullopt;
}

// False hands the key back to the editor, which then moves its caret or list; true swallows it.
bool LineGrid::WalkKey(CellEditor editor, int key, Qt::KeyboardModifiers mods)
{
    if (!isArrow(key))
        return false;
    const int col = m_grid->col();
    if (editor == CellEditor::Text && col == m_layout.expiryColumn && !rt::ParseExpiryText(m_text->text()))
        return true; // the expiry keeps the cursor until it holds a date
    auto* line = qobject_cast<QLineEdit*>(editorOf(editor));
    if (line && !caretAllows(line, key, mods))
        return false;
    const std::optional<KeyWalk> walk = FindWalk(editor, key, col);
    if (!walk)
        return false;
    if (walk->step == WalkStep::Editor)
        return false;
    // The key counts as used even when applyWalk goes nowhere, as for Drop or for a step up from
    // row 1.
    applyWalk(*walk);
    return true;
}

void LineGrid::applyWalk(const KeyWalk& walk)
{
    const int row = m_grid->row();
    const bool up = walk.step == WalkStep::PreviousRow || walk.step == WalkStep::PreviousRowAt;
    if (walk.step == WalkStep::Drop || (up && row <= 1))
        return;
    // Runs while the cursor is still on the line whose code is in the editor; after the move, the
    // current row would be another one.
    if (walk.fillFirst && m_hooks.fill)
        m_hooks.fill(QStringLiteral("编号"), m_code->text());
    m_walking = true;
    switch (walk.step) {
    case WalkStep::Column: m_grid->setCol(walk.column); break;
    case WalkStep::PreviousColumn: m_grid->setCol(std::max(1, m_grid->col() - 1)); break;
    case WalkStep::NextColumn: m_grid->setCol(std::min(m_grid->cols() - 1, m_grid->col() + 1)); break;
    case WalkStep::PreviousRow: m_grid->setRow(row - 1); break;
    case WalkStep::NextRow: widgets::AppendGridRow(*m_grid, false, nullptr); break;
    case WalkStep::PreviousRowAt:
        m_grid->setRow(row - 1);
        m_grid->setCol(walk.column);
        break;
    case WalkStep::NextRowAt:
        widgets::AppendGridRow(*m_grid, false, nullptr);
        m_grid->setCol(walk.column);
        break;
    case WalkStep::Drop:
    case WalkStep::Editor: break;
    }
    m_walking = false;
    // Called once, after row and column are both final and m_walking is off again.
    EnterCell();
}

// Runs on each key release in the number editor. The totals hook is called even when the row is
// not in use and nothing was written.
void LineGrid::onNumberReleased(bool enter)
{
    const int r = m_grid->row();
    if (!m_number->text().isEmpty() && IsRowInUse(r)) {
        // Only a typed text is written: the price an untouched editor shows is the cell's, cut.
        if (m_number->text() != m_grid->shownText(r, m_grid->col()))
            writeCell(m_number->text());
        for (const AmountColumn& a : m_layout.amounts) {
            const double left = numberOf(m_grid->textMatrix(r, a.left));
            const double right = numberOf(m_grid->textMatrix(r, a.right));
            const double minus = a.minus >= 0 ? numberOf(m_grid->textMatrix(r, a.minus)) : 0.0;
            try {
                // The two ways can differ by a cent. For left 1, right 1.014 and minus 0.006,
                // ofAmounts gives 1.01 - 0.01 = 1.00, while the single product 1.008 gives 1.01.
                // Without a minus column, minus is 0 and both give left × right.
                const rt::Currency amount = a.ofAmounts
                    ? rt::CentsOf(left * right) - rt::CentsOf(left * minus)
                    : rt::CentsOf(left * (right - minus));
                m_grid->setTextMatrix(r, a.column, rt::Format(amount.toDouble(), QStringLiteral("0.00")));
            } catch (const std::exception&) {
                m_grid->setTextMatrix(r, a.column, QString()); // beyond any number: no amount
            }
        }
    }
    if (enter && m_layout.enterLeavesNumberCell) {
        hideAllBut(nullptr);
        m_grid->view()->setFocus();
    }
    if (m_hooks.totalsChanged)
        m_hooks.totalsChanged();
}

void LineGrid::onCodeReleased()
{
    const QString code = m_code->text();
    // The lookup waits for a fourth character and then repeats on every further release. Totals
    // are refreshed only when fill reports success.
    if (code.size() > 3 && m_hooks.fill && m_hooks.fill(QStringLiteral("编号"), code) && m_hooks.totalsChanged)
        m_hooks.totalsChanged();
}

bool LineGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The grid menu from the keyboard (the menu key, Shift+F10), wherever in the grid the
    // keyboard is: a clerk who works from the keys reaches 移除行, 插入行 and the exchange file
    // without the mouse. It comes up under the current cell.
    if ((watched == m_grid->view() || editorKind(watched) != CellEditor::None) && isMenuKey(event)
        && m_hooks.rightClick) {
        if (m_hooks.activate)
            m_hooks.activate();
        const QRect cell = m_grid->cellRect(m_grid->row(), m_grid->col());
        m_hooks.rightClick(m_grid->mapToGlobal(cell.isValid() ? cell.bottomLeft() : QPoint(0, 0)));
        return true;
    }
    // The table itself is watched only for the menu key above; everything else goes on to it.
    if (watched == m_grid->view())
        return QObject::eventFilter(watched, event);
    // The grid itself: presses, double-clicks.
    if (watched == m_grid->view()->viewport() || watched == m_marker) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(event);
            if (m_hooks.activate)
                m_hooks.activate();
            if (me->button() == Qt::RightButton && m_hooks.rightClick) {
                m_hooks.rightClick(QCursor::pos());
                EnterCell();
                return true;
            }
            if (watched == m_marker) {
                EnterCell();
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            // Entering on the release also brings the editor back when the click was on the cell
            // that is already current.
            EnterCell();
        } else if (event->type() == QEvent::MouseButtonDblClick && watched != m_marker) {
            const int row = m_grid->row();
            // A row without a code has no stock to show, so a double-click there moves to the name
            // column instead.
            if (!IsRowInUse(row))
                m_grid->setCol(m_layout.nameColumn);
            else if (m_hooks.showStock)
                m_hooks.showStock(row);
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

    const CellEditor kind = editorKind(watched);
    if (kind == CellEditor::None)
        return QObject::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(event);
        const int key = ke->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The default action comes first; when the hook reports that it ran, Enter does
            // nothing to the cell.
            if (m_hooks.pressDefault && m_hooks.pressDefault())
                return true;
            if (kind == CellEditor::Code || kind == CellEditor::Name) {
                writeCell(static_cast<QLineEdit*>(watched)->text());
                hideAllBut(nullptr);
                m_grid->view()->setFocus();
            } else if (kind == CellEditor::Number) {
                m_enterPending = true; // handled on the key's release
            }
            return true;
        }
        // Compared by text, so the plus of the main keys and of the keypad both match. The key is
        // swallowed and the sign does not enter the code or name.
        if (ke->text() == QStringLiteral("+") && (kind == CellEditor::Code || kind == CellEditor::Name)) {
            hideAllBut(nullptr);
            if (kind == CellEditor::Name && m_hooks.activate)
                m_hooks.activate();
            if (m_hooks.openPicker)
                m_hooks.openPicker(kind, kind == CellEditor::Name);
            return true;
        }
        if (isArrow(key)) {
            if (kind == CellEditor::Unit && (key == Qt::Key_Up || key == Qt::Key_Down))
                return false; // the combo's own selection
            return WalkKey(kind, key, ke->modifiers());
        }
        // Swallows keys that carry text; keys without text still reach the combo.
        if (kind == CellEditor::Unit && !ke->text().isEmpty())
            return true; // the unit is chosen, never typed
        break;
    }
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(event);
        // A held key sends repeated releases; only the real one at the end sets off the fill or
        // the recalculation.
        if (ke->isAutoRepeat())
            break;
        if (kind == CellEditor::Number) {
            // Enter counts only if it was also pressed in this editor. One pressed elsewhere and
            // released here, after the focus moved, does not close the editor.
            const bool enter = m_enterPending
                               && (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter);
            m_enterPending = false;
            onNumberReleased(enter);
        } else if (kind == CellEditor::Code) {
            onCodeReleased();
        } else if (kind == CellEditor::Unit && !m_unit->currentText().isEmpty()) {
            writeCell(m_unit->currentText());
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (kind == CellEditor::Code || kind == CellEditor::Name) {
            hideAllBut(nullptr);
            if (m_hooks.openPicker)
                m_hooks.openPicker(kind, false);
            return true;
        }
        break;
    case QEvent::FocusOut: {
        auto* fe = static_cast<QFocusEvent*>(event);
        // Switching windows or opening a menu is no leaving of the cell; hiding the editor
        // ourselves is not either. A walk has already moved to another row and filled it.
        if (m_hiding || m_placing || fe->reason() == Qt::ActiveWindowFocusReason
            || fe->reason() == Qt::PopupFocusReason || m_grid->row() != m_editorRow)
            break;
        if (kind == CellEditor::Code && m_hooks.fill) {
            // A code that fill rejects is cleared. The clearing fires textChanged, which empties
            // the grid's current cell as well.
            if (!m_hooks.fill(QStringLiteral("编号"), m_code->text()))
                m_code->clear();
        } else if (kind == CellEditor::Name && m_hooks.fill) {
            m_hooks.fill(QStringLiteral("名称"), m_name->text());
        } else if (kind == CellEditor::Text && m_grid->col() == m_editorCol && !leaveEditor(m_text)) {
            QPointer<QLineEdit> editor(m_text);
            // The focus is still changing while this event is handled, so taking it back waits for
            // the event loop. By then the editor may be gone or hidden, hence the guarded pointer
            // and the isVisible test.
            QTimer::singleShot(0, editor, [editor] {
                if (editor && editor->isVisible())
                    editor->setFocus(Qt::OtherFocusReason);
            });
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The flag matters only for text read from the cell; a stored value is returned with the type it
// was stored in.
QVariant LineGrid::CellValue(int row, int col, bool number) const
{
    if (const auto stored = StoredValue(row, col))
        return *stored;
    const QString text = m_grid->textMatrix(row, col);
    return number ? QVariant(numberOf(text)) : QVariant(text);
}

// Reloads the list with signals blocked, so nothing is written to the grid. It neither places nor
// shows the combo, and the row may be other than the current one. A unit that is neither of the
// two leaves no selection.
void LineGrid::OfferUnits(const QString& wholeUnit, const QString& looseUnit, int row, int unitCol)
{
    m_unit->blockSignals(true);
    m_unit->clear();
    m_unit->addItems({wholeUnit, looseUnit});
    m_unit->setCurrentIndex(m_unit->findText(m_grid->textMatrix(row, unitCol)));
    m_unit->blockSignals(false);
}

} // namespace qz::documents
