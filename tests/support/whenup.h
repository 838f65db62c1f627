// Acts on a window (a menu, a popup) once it is up, from inside whatever event loop shows it:
// `act` runs once, the first time the event loop finds `window` visible after this was made.
// Nothing is given up on the clock: the test decides by its own generous wait whether it came.
// Arm it before the code that shows the window.
#pragma once

#include <QPointer>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace qz::test {

class WhenUp {
public:
    WhenUp(QWidget* window, std::function<void(QWidget*)> act)
        : m_poll(std::make_unique<QTimer>())
    {
        m_poll->setInterval(10);
        QObject::connect(m_poll.get(), &QTimer::timeout, [this, target = QPointer<QWidget>(window), act = std::move(act)] {
            if (!target || !target->isVisible())
                return;
            m_poll->stop();
            m_done = true;
            // The window system's own events about it (its activation, where the platform gives
            // a popup the keyboard) come before anything a person could do with it.
            QCoreApplication::processEvents();
            act(target.data());
        });
        m_poll->start();
    }
    WhenUp(const WhenUp&) = delete;
    WhenUp& operator=(const WhenUp&) = delete;

    bool done() const { return m_done; }

private:
    std::unique_ptr<QTimer> m_poll;
    bool m_done = false;
};

} // namespace qz::test
