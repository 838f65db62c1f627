#include "platform/ui/windowbuttons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace qz::ui {

namespace {

class MinimisedDialogWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowStateChange && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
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

void KeepModalDialogsUp(QCoreApplication& app)
{
    app.installEventFilter(new MinimisedDialogWatch(&app));
}

} // namespace qz::ui
