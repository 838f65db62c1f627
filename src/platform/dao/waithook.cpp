#include "waithook.h"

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
    ++rounds;
    // A copy: the hook may replace itself.
    if (const WaitHook hook = installed())
        hook(waited);
}

} // namespace qz::dao
