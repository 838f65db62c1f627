#include "platform/ui/busyguard.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace qz::ui {

BusyGuard::BusyGuard(QWidget* window)
    : m_window(window)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
}

BusyGuard::~BusyGuard()
{
    // What queued meanwhile is delivered now, with the filter dropping every key and click;
    // the rest (paints, timers) is handled as it would have been.
    m_draining = true;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

bool BusyGuard::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
        break;
    default:
        return false;
    }
    if (m_draining)
        return watched->isWidgetType() || watched->isWindowType();
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && m_window && (widget == m_window || m_window->isAncestorOf(widget));
}

} // namespace qz::ui
