#include "platform/ui/looptop.h"

#include <QApplication>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <utility>

namespace qz::ui {

namespace {

int g_turns = 0;
int g_outermostLevel = 1;

bool applicationModalUp()
{
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowModality() == Qt::ApplicationModal)
            return true;
    return false;
}

} // namespace

void TurnEventLoop(QEventLoop::ProcessEventsFlags flags)
{
    ++g_turns;
    const auto done = qScopeGuard([] { --g_turns; });
    QCoreApplication::processEvents(flags);
}

int EventLoopTurns()
{
    return g_turns;
}

bool AtTopOfEventLoop()
{
    return QThread::currentThread()->loopLevel() <= g_outermostLevel && g_turns == 0 && !applicationModalUp();
}

void RunAtTopOfEventLoop(std::function<void()> run)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    auto todo = std::make_shared<std::function<void()>>(std::move(run));
    // One timer, started again while the program is busy: a zero-time timer posted again and
    // again would keep the processor busy for as long as a dialog is up.
    auto* timer = new QTimer(app);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, todo] {
        if (!AtTopOfEventLoop()) {
            timer->start(LookAgainEvery);
            return;
        }
        // Taken out first: the run may turn the loop (its question), where the timer goes.
        const std::function<void()> now = std::exchange(*todo, {});
        timer->deleteLater();
        if (now)
            now();
    });
    timer->start(0);
}

void SetOutermostLoopLevel(int level)
{
    g_outermostLevel = level;
}

} // namespace qz::ui
