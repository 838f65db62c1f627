#include "data/writeretry.h"

#include "data/reporter.h"
#include "platform/dao/engineerror.h"
#include "platform/dao/waithook.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>

namespace qz::data {

void RetryWhileLocked(const std::function<void()>& attempt)
{
    QElapsedTimer waited;
    waited.start();
    int round = 0;
    for (;;) {
        {
            // Ends after the attempt's commit or rollback, so what it tells the user is shown
            // with no transaction open.
            AlertHold hold;
            try {
                attempt();
                return;
            } catch (const dao::EngineError& e) {
                if (e.number() != dao::ErrorNumber::Locked || waited.elapsed() > dao::CurrentWaitLimits().whole.count())
                    throw;
                hold.discard(); // the attempt runs again whole and says it again
            }
        }
        // Back off by a random share of a window that widens with each failure, so seats that
        // met at the lock do not meet there again.
        const int window = 20 << std::min(round++, 5);
        QThread::msleep(quint32(QRandomGenerator::global()->bounded(window) + 1));
    }
}

} // namespace qz::data
