// How a row of boxes shares its width on screen: a box or label that shows a figure a clerk reads
// (a document number, a date, a quantity, a price, an amount) is never narrower than that figure
// in its own font, frame and margins, at any screen size; a box of a name (a partner, a room) is
// offered the width it wants where the row has it and gives way first where it has not, showing
// the name from its start. Use on the boxes of a row a layout shares out; the layout then narrows
// the names, never the figures. KeepEveryFigureWhole applies the rule to every box of every
// window, whoever built it.
#pragma once

#include <QString>

class QComboBox;
class QCoreApplication;
class QWidget;

namespace qz::widgets {

// Keeps box as wide as the figure the program shows in it, whenever the text, the font or the
// style changes: a line edit and a date or number box hold their text whole (none of it scrolled
// out of sight), a label its text on one line. What the clerk types widens nothing: the box keeps
// its width and scrolls, so a long typed text never covers or squeezes another control. A box
// placed by its coordinates rather than by a layout grows only into the free room to its right in
// its row. A minimum width pinned on the box before stays its least width.
void KeepFigureWhole(QWidget* box);

// The width box needs to show text whole in its font, frame and margins as it draws it (a line
// edit, a date or number box, a label); 0 for any other kind of box.
int FigureWidth(const QWidget* box, const QString& text);

// Whether a box showing text shows a figure a clerk reads digit by digit: a number, an amount, a
// date or time, a code or document number (digits with Latin letters and the signs of figures),
// perhaps followed by its unit ("130.5盒"). Names, notes and paths are not figures.
bool IsFigureText(const QString& text);

// From now on every box of every window (a framed line edit, a date or number box, a framed
// label) holds the figure it shows whole, as KeepFigureWhole does, from the moment it is first
// laid out: so does a box added to any window later. A box showing a name or a note is left as
// its window made it. Install it once, at start-up.
void KeepEveryFigureWhole(QCoreApplication& app);

// A box of a name beside figures: it asks for wantedWidth pixels (0: the width of its widest
// entry) and gives way down to a few characters where the row is short of room. It shows a name
// the program puts in it from the name's start, the part that tells partners apart (it scrolls
// only as the clerk types), and its list is as wide as its widest entry, within the screen.
void LetNameGiveWay(QComboBox* box, int wantedWidth = 0);

} // namespace qz::widgets
