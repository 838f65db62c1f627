// Acts on a modal window from inside its own event loop: as soon as a visible top-level window
// of type T appears, `act` runs on it, once. Keep it alive across the call that shows the window.
#pragma once

#include <QApplication>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace qz::test {

template <typename T>
class WhenShown : public QObject {
public:
    explicit WhenShown(std::function<void(T*)> act)
        : m_act(std::move(act))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) {
                    m_timer.stop();
                    ++seen;
                    m_act(t);
                    return;
                }
            }
        });
        m_timer.start();
    }
    int seen = 0;

private:
    std::function<void(T*)> m_act;
    QTimer m_timer;
};

} // namespace qz::test

#include "alerts/fPopTip.h"

namespace qz::test {

// While alive, closes every toast as soon as it is on show: a toast raised while a modal window
// is open blocks until it closes, and the tests do not wait out its 3 seconds.
class ToastCloser : public QObject {
public:
    ToastCloser()
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, this, [] { closeAll(); });
        m_timer.start();
    }
    // Closes the toasts on show now (for a test's cleanup: a toast left standing makes the
    // next test's toasts queue behind it).
    static void closeAll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* toast = qobject_cast<alerts::fPopTip*>(w); toast && toast->isVisible())
                toast->fireTimerForTesting();
        }
    }

private:
    QTimer m_timer;
};

} // namespace qz::test
