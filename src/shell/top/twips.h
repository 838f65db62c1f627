// Window places and sizes are given in twips (1/1440 inch); this turns them into pixels of
// the screen a widget is on, by its logical dots per inch (15 twips per pixel at 96 dpi).
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace qz::shell {

// Twips per pixel of the widget's screen (of the primary screen when it has none yet).
double TwipsPerPixel(const QWidget* widget);

inline int TwipsToPixels(int twips, double twipsPerPixel)
{
    return int(twips / twipsPerPixel + 0.5);
}

inline QRect TwipsRect(int left, int top, int width, int height, double tpp)
{
    return QRect(TwipsToPixels(left, tpp), TwipsToPixels(top, tpp), TwipsToPixels(width, tpp),
                 TwipsToPixels(height, tpp));
}

inline QSize TwipsSize(int width, int height, double tpp)
{
    return QSize(TwipsToPixels(width, tpp), TwipsToPixels(height, tpp));
}

} // namespace qz::shell
