#include "platform/ui/busyguard.h"

#include "platform/dao/waithook.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace qz::ui {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// Drops the keys and clicks that queued while a guard held the program, in every window, and
// goes once the event loop has gone round twice: the posted events come first in a round, the
// window system's after them, so the second round finds everything that queued before.
class InputDrain : public QObject {
public:
    InputDrain()
    {
        qApp->installEventFilter(this);
        QCoreApplication::postEvent(this, new QEvent(QEvent::User));
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        if (++m_rounds < 2) {
            QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        } else {
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return true;
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        return isUserInput(e->type()) && (watched->isWidgetType() || watched->isWindowType());
    }

private:
    int m_rounds = 0;
};

} // namespace

BusyGuard::BusyGuard(QWidget* window)
    : m_window(window)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    qApp->installEventFilter(this);
    m_waitRounds = dao::WaitRounds();
}

BusyGuard::~BusyGuard()
{
    // What queued during a wait is delivered by the event loop after the guard, with every key
    // and click dropped; the rest (paints, timers) is handled as it would have been, in order.
    if (dao::WaitRounds() != m_waitRounds)
        new InputDrain;
    qApp->removeEventFilter(this);
    QApplication::restoreOverrideCursor();
}

bool BusyGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (!isUserInput(event->type()))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && m_window && (widget == m_window || m_window->isAncestorOf(widget));
}

} // namespace qz::ui
