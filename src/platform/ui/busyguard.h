// The hourglass for as long as a save, edit or void runs (a wait for another computer's lock
// included), and no other command of the window starting meanwhile: the window's keys and
// clicks are dropped until the guard goes. Use one on the stack around the store's call.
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
};

} // namespace qz::ui
