// The shared checks and edits of the document grids (`mfG`) and header boxes: the line check
// before a save, the focus checks of header boxes, moving down a line, the three line amounts
// and clearing a line.
#pragma once

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace qz::ui { class FlexGrid; }

namespace qz::widgets {

// Document kinds of CheckGridLines.
enum GridKind : int {
    GridKindStockOut = 0,   // requisition, loss, transfer, return
    GridKindStockTaking = 1,
    GridKindStockIn = 2,
    GridKindSales = 3,
    GridKindPurchasePlan = 10,
};

// Opens the item picker of a kind (modeless, owned by the main window); registered by the
// windows' layer, which owns the pickers. Called with 0, 1, 2 or 10 only.
void SetItemPickerOpener(std::function<void(int kind)> opener);

// Checks every used line (column 1 not empty) as the kind demands and counts the good ones in
// count. The first failing line is reported (most checks with an alert, the batch-in-stock
// check by the seek's own alert), made the grid's current cell, and false is returned. With no
// used line at all the kind's item picker opens and false is returned. found turns true when
// a line's batch was found in stock (kinds 0 and 1).
bool CheckGridLines(int& count, ui::FlexGrid& grid, const QString& room, int kind, bool& found);

// The batch row a line names, kept behind its batch cell: the key of the FCKC row the clerk
// chose (batch chooser, stock window, the sales look-up) or the one a shown document's line
// posted to. It holds while the line's code (column 1) and batch cells show what they showed
// when it was set; then the document hands it to the store, which posts to that very row.
// code: the code the line is about to show, when the caller writes it after the key.
void SetLineBatchKey(ui::FlexGrid& grid, int row, int batchCol, const QString& key, const QString& code = QString());
// The key, or an empty text when the line names none (or no longer the one it named).
QString LineBatchKey(const ui::FlexGrid& grid, int row, int batchCol);

// A box's tag: the dynamic property "Tag" of the widget ("T" once FocusIfNoTag sent the
// operator there; the windows empty it for each new document).
QString ControlTag(const QWidget* control);
void SetControlTag(QWidget* control, const QString& tag);

// Header box checks for QLineEdit and QComboBox: when the box needs attention (its number is
// 0 / its tag is empty / its text is empty) the proposed value, if any, is filled in, the text
// selected and the box focused; FocusIfNoTag then marks it "T". True when it needed attention.
// FocusIfNoTag proposes only into a box the clerk has not typed in (nor chosen from its list)
// since its tag was emptied: a typed box is visited with its text as typed.
bool FocusIfZero(QWidget* control, const QString& proposed);
bool FocusIfNoTag(QWidget* control, const QString& proposed);
bool FocusIfEmpty(QWidget* control, const QString& proposed);

// Moves the cursor one line down; on the last line a numbered line is added first (and a line
// to the parallel grid when also is true).
void AppendGridRow(ui::FlexGrid& grid, bool also, ui::FlexGrid* parallel);

// Writes the edit box's text into the current cell and recomputes the line's amounts: column 8
// = 5 × 6, 9 = 5 × 7, 10 = (7 − 6) × 5, each "0.00". An empty edit box changes nothing.
void SetCellAndAmounts(ui::FlexGrid& grid, const QLineEdit& edit);

// Empties the current line but its number.
void ClearGridRow(ui::FlexGrid& grid);

} // namespace qz::widgets
