// Whether a shown window reads whole on the screen it is on: every caption's text fits its
// control (its size hint and font metrics against its geometry), no caption's text lies over a
// neighbouring box or a group's title, and the window lies inside the screen's free area. Used by
// the tests that show windows on the 800 × 600 and 1280 × 800 screens.
#pragma once

#include <QString>
#include <QStringList>

class QAbstractItemView;
class QHeaderView;
class QLineEdit;
class QModelIndex;
class QWidget;

namespace qz::ui { class FlexGrid; }

namespace qz::test {

// The captions (labels, check boxes, option buttons, buttons) and the date and number boxes
// whose text does not fit their control, each as "name \"text\"". Empty labels and pictures
// are not captions.
QStringList cutCaptions(const QWidget* window);

// Captions whose text lies over a sibling box (an edit, combo, list, button or bordered label)
// or over the title of the group they stand in, each as "caption over box".
QStringList overlappingCaptions(const QWidget* window);

// Why the text a label, button or line edit shows is not drawn whole from its first character in
// the control's own font (its width and the room the control gives it); empty when it is.
QString textCut(const QWidget* control);
// The same for a line cell of a grid: what the cell draws is the text it shows
// (FlexGrid::shownText), whole in the view's font within its column.
QString cellCut(const ui::FlexGrid& grid, int row, int col);
// The text a line cell draws, as its view's delegate paints it.
QString drawnCellText(const ui::FlexGrid& grid, int row, int col);
// Why a label's text is not drawn whole, as it paints itself (on as many lines as it draws): the
// pieces it draws do not spell its text, are set smaller than its font, or lie outside its
// contents, where they are clipped; empty when it is whole. lines, when given, receives the lines it draws, top to bottom.
QString drawnTextCut(const QWidget* label, QStringList* lines = nullptr);
// The text an item of a list or table draws, as the view's delegate paints it in the item's own
// font within its column (a cut text ends in "…").
QString drawnItemText(const QAbstractItemView& view, const QModelIndex& index);
// Why a heading of a view's header is not drawn whole, the view scrolled to show it: the header
// paints another text (a cut one ends in "…"), or some of it beyond the section, where it is
// clipped; empty when it is whole.
QString headingCut(QAbstractItemView& view, QHeaderView& header, int section);

// The boxes of a window that show a figure (a number, date, code or price, perhaps with its unit) and do not show it whole: a
// framed line edit or a date or number box whose text is scrolled or cut, a framed label whose
// text does not fit, or such a box lying over a box beside it; each as "name \"text\" why".
QStringList cutFigures(const QWidget* window);

// Why a line edit does not show its text from its first character (the text scrolled to show its
// end); empty when it does.
QString startHidden(const QLineEdit* edit);

// All of the above but startHidden and, for a top-level window, a frame outside the free screen area; the
// window is grabbed first into the shots folder as <name>-<W>x<H>.png.
QStringList misfits(QWidget* window, const QString& name);

} // namespace qz::test
