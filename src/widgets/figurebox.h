// How a row of boxes shares its width on screen: a box or label that shows a figure a clerk reads
// (a document number, a date, a quantity, a price, an amount) is never narrower than that figure
// in its own font, frame and margins, at any screen size; a box of a name (a partner, a room) is
// offered the width it wants where the row has it and gives way first where it has not. Use on
// the boxes of a row a layout shares out; the layout then narrows the names, never the figures.
#pragma once

#include <QString>

class QComboBox;
class QWidget;

namespace qz::widgets {

// Keeps box as wide as the figure it shows, whenever the text, the font or the style changes: a
// line edit and a date or number box hold their text whole (none of it scrolled out of sight), a
// label its text on one line. Any minimum width pinned on the box before is replaced.
void KeepFigureWhole(QWidget* box);

// The width box needs to show text whole in its font, frame and margins as it draws it (a line
// edit, a date or number box, a label); 0 for any other kind of box.
int FigureWidth(const QWidget* box, const QString& text);

// A box of a name beside figures: it asks for wantedWidth pixels (0: the width of its widest
// entry) and gives way down to a few characters where the row is short of room.
void LetNameGiveWay(QComboBox* box, int wantedWidth = 0);

} // namespace qz::widgets
