#include "platform/ui/boxowner.h"

#include <QApplication>
#include <QWidget>

namespace qz::ui {

namespace {
constexpr char kPassing[] = "qzPassingWindow";

bool standsFor(const QWidget* w)
{
    return w && w->isVisible() && !IsPassingWindow(w);
}
} // namespace

void MarkAsPassingWindow(QWidget* window)
{
    if (window)
        window->setProperty(kPassing, true);
}

bool IsPassingWindow(const QWidget* window)
{
    return window && window->window()->property(kPassing).toBool();
}

QWidget* BoxOwner(QWidget* parent)
{
    if (parent && !IsPassingWindow(parent))
        return parent;
    QWidget* active = QApplication::activeWindow();
    if (standsFor(active))
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (standsFor(w) && !w->isMinimized())
            return w;
    return nullptr;
}

} // namespace qz::ui
