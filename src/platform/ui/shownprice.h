// A unit price as a clerk reads it in a box, on a label or a button: rounded (halves away from
// zero) to at most eight decimals, at least the control's own, trailing zeros beyond those
// dropped. A loose unit's price keeps fifteen significant digits (0.0139583333333334 a 片 of a
// box of 24 at 0.335), far more than a box can show: cut by the box it read "958333333". The
// exact price stays behind the text and is what a rule reads (PriceTextOf) while the control
// still shows it; a price typed over it, or another text set, replaces it. Show every price of a
// control this way, and read every price a rule takes from a control through PriceTextOf.
//
// Example: ShowPrice(box, "0.0139583333333334", 3) shows "0.01395833"; PriceTextOf(box) gives
//          "0.0139583333333334" until the clerk types into the box.
#pragma once

#include <QString>

class QWidget;

namespace qz::ui {

// The text shown for a price text at minDecimals; a text that is not wholly a number (or is
// beyond any) stays as it is.
QString ShownPriceText(const QString& price, int minDecimals);

// Shows the price text in a line edit, label or button (shown from its first digit, on one
// line) with the exact text behind it.
void ShowPrice(QWidget* control, const QString& price, int minDecimals);
// Shows in `to` what `from` shows, with the same price behind it.
void CopyPrice(QWidget* to, const QWidget* from);
// The exact price behind the control while it shows it, else the control's text.
QString PriceTextOf(const QWidget* control);

} // namespace qz::ui
