// The line grid of a document window: the floating cell editors laid over `mfG`, the row
// marker, the key walk between cells, how typed text reaches the cells, the line amount and the
// totals. A kind hands in its columns, editors and key-walk table (LineGridLayout) and a few
// callbacks (LineGridHooks); the grid holds no knowledge of any kind.
#pragma once

#include "documents/documentfields.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace qz::ui { class FlexGrid; }

namespace qz::documents {

// What an arrow key does in an editor: one row of a kind's key-walk table.
enum class WalkStep {
    Column,         // to column `column` of the same row
    PreviousColumn, // one column to the left, never below column 1
    NextColumn,     // one column to the right
    PreviousRow,    // one row up (only from row 2 down), same column
    NextRow,        // one row down, adding a numbered row at the end
    PreviousRowAt,  // one row up (only from row 2 down), then column `column`; row 1: dropped
    NextRowAt,      // one row down (adding a row at the end), then column `column`
    Drop,           // the key does nothing
    Editor,         // the key is the editor's own (the unit combo's list)
};

struct KeyWalk {
    CellEditor editor;
    int key;            // Qt::Key_Left, Key_Right, Key_Up, Key_Down
    int fromColumn;     // -1: any column of the editor
    WalkStep step;
    int column = -1;    // the target column of Column / PreviousRowAt / NextRowAt
    bool fillFirst = false; // fill the line from the catalogue by the code first
};

// Columns holding a product of two others, recomputed when the number editor writes a row,
// rounded once to the cent.
struct AmountColumn {
    int column;   // the amount cell
    int left;     // quantity column
    int right;    // price column (or the difference right - minus)
    int minus = -1;
    // left × right and left × minus are two amounts of the line, each rounded, and the cell
    // their difference: a margin is the line's sale amount less its cost amount as shown.
    bool ofAmounts = false;
};

struct LineGridLayout {
    QString tag;                 // the grid's Tag, settings section of its widths
    QString format;              // the format string the grid is cleared to
    QList<CellEditor> editors;   // per column (missing columns: none)
    QList<KeyWalk> walks;        // the key-walk table
    int codeColumn = 1;
    int nameColumn = 2;
    int unitColumn = 5;
    int expiryColumn = -1;       // a text column that must hold a date on rows in use
    QList<AmountColumn> amounts; // rewritten on each number-editor key release, "0.00"
    // The columns of unit prices, each with the decimals its prices show at least: their cells
    // and the editor over them show a price as a clerk reads it, the exact one behind it.
    QHash<int, int> priceColumns;
    // The columns a clerk reads whole (codes, batch numbers, quantities, prices, amounts, dates):
    // each grows to its heading and the widest text it shows unless the clerk set its width.
    QList<int> wholeColumns;
    // The totals: over rows in use, the sums of quantity × cost and quantity × sale, each line's
    // rounded to the cent; margin = sale − cost. With marginOfDifference the columns are a count's
    // (quantity the price, cost the before-count, sale the count) and the totals are its own
    // (data::CountTotalsOf).
    int quantityColumn = 6;
    int costColumn = 7;
    int saleColumn = 9;
    bool marginOfDifference = false;
    bool textEditorWritesUsedRowsOnly = true;
    bool enterLeavesNumberCell = true; // Enter in the number editor hides it (stock-in)
    // Left and Right leave a text editor at once (not only at the text's ends) with these held.
    Qt::KeyboardModifiers walkModifiers = Qt::ShiftModifier;
};

// Sums in currency units (value × 10,000) of cent amounts; ok false when a sum left the currency
// range (the totals then show nothing trustworthy and a save must be refused).
struct LineTotals {
    qint64 cost = 0;
    qint64 sale = 0;
    qint64 margin = 0;
    bool ok = true;
    static QString Show(qint64 units); // "0.00"
};

struct LineGridHooks {
    std::function<bool()> isEditing;                  // the window's bEdit
    std::function<bool(const QString& field, const QString& text)> fill; // FindYaoPingZiLiao
    std::function<void()> totalsChanged;              // CeckMoney
    std::function<void(CellEditor from, bool modal)> openPicker; // "+" or double-click
    std::function<void(int row)> showStock;          // double-click on a row in use
    std::function<void(const QPoint& at)> rightClick; // the grid menu (fmenu), popped up at `at`
    std::function<void()> activate;                   // the window names itself active
    std::function<bool()> pressDefault;               // Enter: press cmdNew while enabled
    std::function<QStringList(const QString& code)> unitsOf; // 整量单位, 散量单位
    std::function<void(const QString& text)> alert;   // "必须输入药品有效期！"
};

class LineGrid : public QObject {
    Q_OBJECT

public:
    LineGrid(QWidget* window, ui::FlexGrid* grid, LineGridLayout layout, LineGridHooks hooks);
    ~LineGrid() override;

    ui::FlexGrid* grid() const { return m_grid; }
    const LineGridLayout& layout() const { return m_layout; }

    // The floating editors and the row marker (children of the window).
    QLineEdit* txtBianMa() const { return m_code; }
    QLineEdit* txtMingCheng() const { return m_name; }
    QLineEdit* txtGuiGe() const { return m_text; }
    QLineEdit* txtMoney() const { return m_number; }
    QComboBox* cboDanWei() const { return m_unit; }
    QLabel* Img() const { return m_marker; }
    QWidget* editorOf(CellEditor editor) const;
    // The editor shown now, none when all are hidden.
    QWidget* visibleEditor() const;

    // Places the editor of the current cell (nothing unless editing).
    void EnterCell();
    // Hides the editors (the marker too when alsoMarker).
    void CltVisible(bool bVisible = false, bool alsoMarker = false);
    // At least minRows rows, column 0 numbered, editors and marker hidden.
    void SetFistColNum(int minRows);
    // The grid back to its format, the saved widths, then SetFistColNum. Drops stored values.
    void DoClear(int minRows);
    // The column widths under the grid's Tag (section) in the settings store.
    void LoadGridColWidths();
    void SaveGridColWidths();
    // 显示所有列: the format's widths (true) or the saved ones (false).
    void ShowAllColumns(bool all);

    // A line is in use when its code cell is not empty.
    bool IsRowInUse(int row) const;
    QList<int> RowsInUse() const;
    LineTotals Totals() const;

    // A shown cell: the formatted text goes into the grid, the stored value stays behind it
    // and is what CellValue answers until the cell's text changes (typed over, cleared, moved).
    void SetStoredCell(int row, int col, const QString& shown, const QVariant& stored);
    // The stored value while the cell still shows its text, else the cell's text.
    QVariant CellValue(int row, int col) const;
    // The stored value, if the cell still holds it.
    std::optional<QVariant> StoredValue(int row, int col) const;
    // What a document takes from a cell: the stored value while the cell is untouched, else its
    // text, or the text's leading number.
    QVariant CellValue(int row, int col, bool number) const;
    // Offers the drug's whole and loose units in the unit editor, on the unit the cell shows.
    void OfferUnits(const QString& wholeUnit, const QString& looseUnit, int row, int unitCol);
    void ForgetStoredValues();

    // Key handling, exposed for the key-walk tests: applies the table row for editor and key
    // (after the caret rules); true when the key was used.
    bool WalkKey(CellEditor editor, int key, Qt::KeyboardModifiers mods);
    // The walk table row for editor, key and column, if any.
    std::optional<KeyWalk> FindWalk(CellEditor editor, int key, int column) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The shown editor laid over its cell again, after the cell's column changed its width.
    void followCell();
    void placeTextEditor(QLineEdit* editor);
    void placeUnitCombo();
    void hideAllBut(QWidget* keep);
    void writeCell(const QString& text);
    void onNumberReleased(bool enter);
    void onCodeReleased();
    bool leaveEditor(QWidget* editor);
    bool caretAllows(QLineEdit* editor, int key, Qt::KeyboardModifiers mods) const;
    void applyWalk(const KeyWalk& walk);
    CellEditor editorKind(QObject* editor) const;
    CellEditor columnEditor(int col) const;

    struct Stored {
        QString shown;
        QString code; // the row's code when it was stored, so a moved row no longer matches
        QVariant value;
    };

    QWidget* m_window;
    ui::FlexGrid* m_grid;
    LineGridLayout m_layout;
    LineGridHooks m_hooks;
    QLineEdit* m_code;
    QLineEdit* m_name;
    QLineEdit* m_text;
    QLineEdit* m_number;
    QComboBox* m_unit;
    QLabel* m_marker;
    static quint64 key(int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); }
    QHash<quint64, Stored> m_stored;
    bool m_placing = false;
    bool m_walking = false;
    bool m_hiding = false;
    bool m_enterPending = false;
    int m_editorRow = 0; // the cell the shown editor was placed on
    int m_editorCol = 0;
};

} // namespace qz::documents
