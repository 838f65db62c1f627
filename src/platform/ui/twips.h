// Window places and sizes are given in twips (1/1440 inch), as the windows were laid out; this
// turns them into pixels of the screen a window is on, by its logical dots per inch (15 twips
// per pixel at 96 dpi), and pixels back into twips. Every window that is placed in twips uses it.
#pragma once

#include <QRect>
#include <QSize>
#include <Qt>

class QScreen;
class QWidget;

namespace qz::ui {

// Twips per pixel across the screen (down it when vertical); 15 when there is no screen.
double TwipsPerPixel(const QScreen* screen, Qt::Orientation direction = Qt::Horizontal);

// Twips per pixel of the widget's screen (of the primary screen when it has none yet).
double TwipsPerPixel(const QWidget* widget, Qt::Orientation direction = Qt::Horizontal);

// Rounded to the nearest pixel (halves away from zero).
int TwipsToPixels(double twips, double twipsPerPixel);
// Rounded to the nearest twip (halves away from zero).
int PixelsToTwips(double pixels, double twipsPerPixel);

// The widget's own scale across its screen.
int TwipsToPixels(const QWidget* widget, int twips);

// Place and size rounded each on its own, as the windows were measured.
QRect TwipsRect(int left, int top, int width, int height, double twipsPerPixel);
QRect TwipsRect(const QWidget* widget, int left, int top, int width, int height);
QSize TwipsSize(int width, int height, double twipsPerPixel);

// Each edge rounded on its own, so that an edge that stays in twips stays on its pixel while
// the opposite one moves (for windows that grow and shrink).
QRect TwipsEdgesRect(const QRect& twips, double twipsPerPixelX, double twipsPerPixelY);

} // namespace qz::ui
