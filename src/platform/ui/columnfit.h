// How wide a column of a list or grid is on screen: at least as wide as its heading and as the
// widest text its cells show, each measured as the view draws it (its delegate, in the font the
// cell is drawn in, with the margins and the grid line the view draws around it). The program
// only ever widens a column so; a column the clerk sized by hand, or one hidden, is left alone by
// the caller. The one answer to "why is this column this wide" for the document grids
// (FlexGrid) and the batch chooser; the list print sizes its columns on paper apart.
#pragma once

#include <climits>

class QAbstractItemView;
class QFont;

namespace qz::ui {

// What of a column is measured: its heading and the cells of rows first to last (none when
// first > last; last beyond the rows means to the end).
struct ColumnFit {
    bool heading = true;
    int first = 0;
    int last = INT_MAX;
    // The font the cells are drawn in at their widest (a list that draws its chosen row bold
    // measures every row bold); null: each cell's own, as the view draws it now.
    const QFont* drawnIn = nullptr;
};

// The pixels column of view needs to draw what fit names whole.
int ColumnNeeds(const QAbstractItemView& view, int column, const ColumnFit& fit = {});

// Widens column of view to ColumnNeeds when it is narrower; a hidden column (width 0) stays
// hidden. Returns the column's width afterwards.
int GrowColumnToFit(QAbstractItemView& view, int column, const ColumnFit& fit = {});

} // namespace qz::ui
