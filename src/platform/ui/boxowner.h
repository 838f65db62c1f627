// The window a message box, input box or file dialog is shown over when its caller names none,
// and the mark that keeps passing windows (toasts) from being that window. A passing window may
// close and delete itself while a box it owned is still open, taking the box with it.
#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

class QWidget;

namespace qz::ui {

// Marks a window that closes on its own (a toast, a balloon): no box is ever made its child.
void MarkAsPassingWindow(QWidget* window);
bool IsPassingWindow(const QWidget* window);

// parent when it is given and not inside a passing window; else the active window unless it is
// passing; else the first visible window that is not passing; else none (the box stands alone).
QWidget* BoxOwner(QWidget* parent);

// A notice that stays on top (a printer's, which waits for the clerk) never lies over the
// buttons of a box asking something: the box moves off it as it shows, and a notice that comes
// while a box is up is put where it leaves the box free (its buttons at least).

// A passing window that grows upwards as it shows (a toast sliding in) says how many pixels it
// has still to grow; a box keeps clear of where such a window will stand, not of where its slide
// has got to (StandingFrame: its frame with that much more above it).
void SetStillToGrow(QWidget* window, int pixels);
QRect StandingFrame(const QWidget* window);

// The push buttons a box shows, in global coordinates.
QList<QRect> ButtonAreas(const QWidget* box);
// The least move of `window` that takes `clear` (a part of it that moves with it) off
// `obstacle` while the window stays within `screen`: up, else left, else right, else down.
// None when they do not meet, or when no move fits.
QPoint MoveClearOf(const QRect& window, const QRect& clear, const QRect& obstacle, const QRect& screen);
// Moves `box`, which is showing, so that no passing window staying on top covers it, or where
// the screen has no room for that, its buttons.
void KeepButtonsClear(QWidget* box);
// Has `box` keep its buttons clear (KeepButtonsClear) each time it shows.
void KeepButtonsClearOnShow(QWidget* box);

} // namespace qz::ui
