// The line grid of the document windows (`mfG`): text cells with one fixed heading row 0 and
// one fixed first column 0 that numbers the lines, so rows 1 .. rows()-1 are document lines.
// Addressed the classic way (TextMatrix, Rows, Cols, Row, Col, ColWidth in twips), which is
// how every rule that reads or fills a document's lines speaks of it.
#pragma once

#include <QHash>
#include <QRect>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

class QLabel;
class QTableWidget;

namespace qz::ui {

class FlexGridTable;

class FlexGrid : public QWidget {
    Q_OBJECT

public:
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // Row and column counts include the fixed row and column; at least 1 each.
    // New cells are empty; removing rows or columns drops their texts.
    int rows() const { return m_rows; }
    void setRows(int rows);
    int cols() const { return m_cols; }
    void setCols(int cols);

    // The current cell. Any row 0 .. rows()-1 and column 0 .. cols()-1 may be made current
    // (the windows do put the cursor on column 0); a value outside is clamped. Every change
    // of the current cell, by code or by the person, emits cellEntered().
    int row() const { return m_row; }
    void setRow(int row);
    int col() const { return m_col; }
    void setCol(int col);

    // Row 0 holds the headings, column 0 the line numbers, (0, 0) the heading of the number
    // column. A cell outside the grid reads as "" and is not written.
    QString textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // The current cell's text.
    QString text() const { return textMatrix(m_row, m_col); }
    void setText(const QString& text) { setTextMatrix(m_row, m_col, text); }

    // A column of unit prices: its line cells show their numbers as a clerk reads a price
    // (ShownPriceText, at least minDecimals), while textMatrix keeps every digit they were
    // written with, for what reckons, stores and prints from them. A minDecimals below 0 makes
    // it a column of plain texts again.
    void setPriceColumn(int col, int minDecimals);
    // The text a cell shows: textMatrix, as a price in a price column.
    QString shownText(int row, int col) const;
    bool isPriceColumn(int col) const { return m_priceDecimals.contains(col); }

    // A value kept behind a line cell (row >= 1, col >= 1), what the cell stands for beyond its
    // text. It moves with its row when rows are inserted or removed, and is dropped when the
    // cell is emptied or given another text.
    QVariant cellData(int row, int col) const;
    void setCellData(int row, int col, const QVariant& value);

    // Empties every cell, headings and numbers included; the counts stay.
    void clear();

    // One row more at the end (empty, unnumbered); an insert or removal of line rows.
    void addRow();
    void insertRow(int row);
    void removeRow(int row);

    // Column widths in twips, the unit in which the windows are laid out and the settings keep
    // them; 0 hides a column. Exactly the value set is read back, unless the column reads whole
    // and its texts need more.
    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    // A width the clerk chose (dragged by hand, or one such brought back from the settings): kept
    // as it is, even where it cuts what the column shows. Any other setColWidth is the program's.
    void setClerkColWidth(int col, int twips);
    bool isClerkColWidth(int col) const;

    // A column a clerk reads whole (codes, dates, quantities, prices, amounts): it grows, never
    // shrinks, to hold its heading and the widest text its cells show, in the view's font as the
    // cells are drawn, whenever a text, the font or its width changes; not while its width is the
    // clerk's, nor while it is hidden.
    void setWholeColumn(int col, bool whole);
    bool isWholeColumn(int col) const { return m_whole.contains(col); }

    // Columns, headings, alignments and widths from the classic format text: columns separated
    // by "|", each optionally led by "<" (left), "^" (centred) or ">" (right), its text sized to
    // give the column's width; after ";" the texts of column 0, the first being its heading.
    // Example: "^|^ 编码 |^  名  称  ;序号|1|2" gives 3 columns and at least 3 rows.
    void setFormatString(const QString& format);

    // The area of a cell in this widget's coordinates (what a floating editor is laid over);
    // an empty rectangle when the cell is scrolled out of sight or does not exist.
    QRect cellRect(int row, int col) const;

    // The key under which the window keeps this grid's settings (e.g. "RuKu").
    QString tag() const { return m_tag; }
    void setTag(const QString& tag) { m_tag = tag; }

    // The view itself, for looks and event hooks; its rows and columns are the line cells only
    // (its row 0 is the grid's row 1).
    QTableWidget* view() const;

signals:
    void cellEntered();

private:
    void setCurrent(int row, int col);
    void syncViewCurrent();
    void ensureHeaderItems();
    void applyAlignment(int col);
    void applyWidth(int col, int twips);
    // Widens a whole column to what row needs (0: its heading; below 0: its heading and every
    // row), as every column on screen is sized (columnfit.h).
    void fitColumn(int col, int row = -1);
    void fitAll();
    friend class FlexGridTable;

    FlexGridTable* m_table;
    int m_rows = 2;
    int m_cols = 2;
    int m_row = 1;
    int m_col = 1;
    QString m_tag;
    QVector<int> m_widthTwips; // -1: not set, the view's own width counts
    QVector<int> m_alignments; // Qt::Alignment of each column's cells and heading
    QHash<int, int> m_priceDecimals; // the price columns, each with the decimals it shows at least
    QVector<bool> m_byClerk; // the width is the clerk's
    QSet<int> m_whole;       // the columns that read whole
    bool m_syncing = false;
};

} // namespace qz::ui
