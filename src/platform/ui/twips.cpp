/*
 * Converts between twips and pixels. The widget overloads look up the scale of the widget's screen
 * and pass it to the plain arithmetic ones, so the rounding rule sits in TwipsToPixels() and
 * PixelsToTwips() alone.
 */
#include "platform/ui/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace qz::ui {

namespace {

constexpr double TwipsPerInch = 1440.0;
constexpr double TwipsPerPixelAt96Dpi = 15.0;

} // namespace

double TwipsPerPixel(const QScreen* screen, Qt::Orientation direction)
{
    if (!screen)
        return TwipsPerPixelAt96Dpi;
    const double dpi = direction == Qt::Horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    // 96 dpi gives 1440 / 96 = 15 and 120 dpi gives 12. A dpi of zero would make the scale
    // infinite, so it falls back to 15.
    return dpi > 0 ? TwipsPerInch / dpi : TwipsPerPixelAt96Dpi;
}

double TwipsPerPixel(const QWidget* widget, Qt::Orientation direction)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return TwipsPerPixel(screen, direction);
}

int TwipsToPixels(double twips, double twipsPerPixel)
{
    // At 15 twips per pixel, 22 twips give 1 pixel and 23 give 2. The scale must not be zero.
    return int(std::lround(twips / twipsPerPixel));
}

int PixelsToTwips(double pixels, double twipsPerPixel)
{
    return int(std::lround(pixels * twipsPerPixel));
}

int TwipsToPixels(const QWidget* widget, int twips)
{
    return TwipsToPixels(twips, TwipsPerPixel(widget));
}

QRect TwipsRect(int left, int top, int width, int height, double tpp)
{
    return QRect(TwipsToPixels(left, tpp), TwipsToPixels(top, tpp), TwipsToPixels(width, tpp),
                 TwipsToPixels(height, tpp));
}

QRect TwipsRect(const QWidget* widget, int left, int top, int width, int height)
{
    return TwipsRect(left, top, width, height, TwipsPerPixel(widget));
}

QSize TwipsSize(int width, int height, double tpp)
{
    return QSize(TwipsToPixels(width, tpp), TwipsToPixels(height, tpp));
}

// Width comes from the rounded edges. At scale 15, x 20 and width 20 give edges 1 and 3, so 2
// pixels, where TwipsRect() gives 1.
QRect TwipsEdgesRect(const QRect& twips, double tppX, double tppY)
{
    const int x0 = TwipsToPixels(twips.x(), tppX);
    const int y0 = TwipsToPixels(twips.y(), tppY);
    const int x1 = TwipsToPixels(twips.x() + twips.width(), tppX);
    const int y1 = TwipsToPixels(twips.y() + twips.height(), tppY);
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

} // namespace qz::ui
