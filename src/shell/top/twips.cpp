/*
 * Derives the scale from a screen's horizontal dpi, with a fallback at each step.
 */
#include "shell/top/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qz::shell {

double TwipsPerPixel(const QWidget* widget)
{
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchX() : 96.0;
    // At 120 dpi this gives 12; the check avoids dividing by zero.
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}

} // namespace qz::shell
