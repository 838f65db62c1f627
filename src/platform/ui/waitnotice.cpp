#include "platform/ui/waitnotice.h"

#include "platform/dao/waithook.h"

#include <QCoreApplication>
#include <QTimer>

namespace qz::ui {

QString WaitingText()
{
    return QStringLiteral("正在等待其他计算机或程序完成数据操作，请稍候...");
}

void InstallWaitNotice(std::function<void(const QString&)> show)
{
    struct State {
        std::function<void(const QString&)> show;
        bool shown = false;
    };
    auto state = std::make_shared<State>();
    state->show = std::move(show);
    dao::SetWaitHook([state](std::chrono::milliseconds waited) {
        if (state->shown || waited < WaitNoticeAfter || !state->show)
            return;
        state->shown = true;
        state->show(WaitingText());
        // A timer fires only when the event loop runs again, that is once the wait is over.
        QTimer::singleShot(0, qApp, [state] {
            state->shown = false;
            state->show(QString());
        });
    });
}

} // namespace qz::ui
