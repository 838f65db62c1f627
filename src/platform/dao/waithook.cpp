/*
 * Keeps one replaceable hook for waits and one for long work; every wait round is counted and
 * passed on, while work calls are thinned out.
 */
#include "waithook.h"

#include <chrono>
#include <utility>

namespace qz::dao {

namespace {

WaitHook &installed()
{
    static WaitHook hook;
    return hook;
}

} // namespace

WaitHook SetWaitHook(WaitHook hook)
{
    return std::exchange(installed(), std::move(hook));
}

namespace {

WorkHook &working()
{
    static WorkHook hook;
    return hook;
}

} // namespace

WorkHook SetWorkHook(WorkHook hook)
{
    return std::exchange(working(), std::move(hook));
}

void NotifyWorking()
{
    if (!working())
        return;
    static std::chrono::steady_clock::time_point last;
    const auto now = std::chrono::steady_clock::now();
    // Measured from the last run, not the last call: calls at 0, 25 and 50 ms run the hook at 0
    // and 50.
    if (now - last < std::chrono::milliseconds(40))
        return;
    // Set before the hook runs, so a call from inside it returns early.
    last = now;
    // A copy: the hook may replace itself.
    if (const WorkHook hook = working())
        hook();
}

namespace {
quint64 rounds = 0;
WaitLimits limits;
}

WaitLimits CurrentWaitLimits()
{
    return limits;
}

WaitLimits SetWaitLimits(WaitLimits replacement)
{
    return std::exchange(limits, replacement);
}

quint64 WaitRounds()
{
    return rounds;
}

void NotifyWaiting(std::chrono::milliseconds waited)
{
    // Counted even with no hook installed, so WaitRounds still shows the wait.
    ++rounds;
    // A copy: the hook may replace itself.
    if (const WaitHook hook = installed())
        hook(waited);
}

} // namespace qz::dao
