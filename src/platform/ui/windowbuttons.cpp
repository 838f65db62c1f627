#include "platform/ui/windowbuttons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qz::ui {

namespace {

class WindowStateWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            // Only a change the window manager made (the program's own arrive not spontaneous):
            // a window the program maximises itself stays so.
            if (event->spontaneous() && window->isMaximized() && KeptFromMaximising(window)) {
                QTimer::singleShot(0, window, [w = QPointer<QWidget>(window)] {
                    if (w && w->isMaximized())
                        w->setWindowState(w->windowState() & ~Qt::WindowMaximized);
                });
            }
            if (window->isMinimized() && KeptFromMinimising(window)) {
                // After the window manager has done with the change, not inside it.
                QTimer::singleShot(0, window, [w = QPointer<QWidget>(window)] {
                    if (!w || !w->isMinimized())
                        return;
                    w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                    w->show();
                    w->raise();
                    w->activateWindow();
                });
            }
        }
        return false;
    }
};

} // namespace

bool KeptFromMinimising(const QWidget* window)
{
    return window && window->isWindow() && window->isModal()
           && !window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint);
}

bool KeptFromMaximising(const QWidget* window)
{
    return window && window->isWindow() && !window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint);
}

void KeepWindowsAsDrawn(QCoreApplication& app)
{
    app.installEventFilter(new WindowStateWatch(&app));
}

} // namespace qz::ui
