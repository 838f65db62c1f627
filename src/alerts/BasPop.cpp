#include "alerts/BasPop.h"

#include <QWidget>

namespace qz::alerts {

void SetTopMost(QWidget* window)
{
    if (!window || window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    // Changing the flags hides a shown window; show it again where it stood.
    const bool wasVisible = window->isVisible();
    const QRect geometry = window->geometry();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (wasVisible) {
        window->setGeometry(geometry);
        window->show();
    }
}

} // namespace qz::alerts
