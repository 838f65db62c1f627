#include "platform/ui/freedmemory.h"

#include "platform/dao/cachememory.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWidget>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace qz::ui {

namespace {

class ClosedWindowWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::DeferredDelete && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if ((widget->isWindow() || qobject_cast<QMdiSubWindow*>(widget)) && !m_pending) {
                // After the window is deleted, not before: one pass for all that close at once.
                m_pending = true;
                QTimer::singleShot(0, this, [this] {
                    m_pending = false;
                    GiveBackFreedMemory();
                });
            }
        }
        return false;
    }

private:
    bool m_pending = false;
};

} // namespace

void GiveBackFreedMemory()
{
    dao::ReleaseCacheMemory(); // first, so that the allocator can hand its pages back too
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

void GiveBackMemoryOfClosedWindows(QCoreApplication& app)
{
    app.installEventFilter(new ClosedWindowWatch(&app));
}

} // namespace qz::ui
