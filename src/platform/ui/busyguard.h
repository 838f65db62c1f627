// The hourglass for as long as a save, edit or void runs (a wait for another computer's lock
// included), and no other command of the window starting meanwhile: the window's keys and
// clicks are dropped until the guard goes. Use one on the stack around the store's call.
// When it waited for another program meanwhile, the input that queued during the wait (the
// program reads none then) is dropped too, in every window, when the guard goes: the clerk's
// clicks on a frozen window must not start the next document afterwards.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace qz::ui {

class BusyGuard : public QObject {
public:
    explicit BusyGuard(QWidget* window);
    ~BusyGuard() override;
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    quint64 m_waitRounds = 0;
};

} // namespace qz::ui
