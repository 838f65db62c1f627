// What runs while this program waits for another one: another seat's lock within the busy
// timeout, or a maintenance that holds the data file while this program opens it. The user
// interface installs one that repaints and tells the clerk what is being waited for; a test
// installs one that acts at that moment (posts input, lets the other program go on).
#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

namespace qz::dao {

// Called on every round of a wait with the time since the wait began; often (every few
// milliseconds), so a hook keeps its own pace. It runs while this program may hold the
// write lock: it must not touch the data file nor run anything that could.
using WaitHook = std::function<void(std::chrono::milliseconds waited)>;

// Installs hook (empty: none) and returns the one it replaces, so that a caller can wrap it.
WaitHook SetWaitHook(WaitHook hook);

// For the dao layer: one round of a wait.
void NotifyWaiting(std::chrono::milliseconds waited);

// What runs while this program works through a long statement of its own (a repair copying a
// large table or building its indexes): the user interface repaints. Called from inside the
// statement, at most every few tens of milliseconds, so it must not touch any data file.
using WorkHook = std::function<void()>;

// Installs hook (empty: none) and returns the one it replaces.
WorkHook SetWorkHook(WorkHook hook);

// For the dao layer: a statement goes on working.
void NotifyWorking();

// How many rounds of waiting this program has gone through so far: whoever compares two
// readings knows whether it waited in between.
quint64 WaitRounds();

// How long this program waits for another one before it gives up: a statement behind another
// seat's lock (then 3218), and a write that is run again whole after such a failure
// (RetryWhileLocked in the data layer) in all. A test shortens them to see a wait fail.
struct WaitLimits
{
    std::chrono::milliseconds statement{15000};
    std::chrono::milliseconds whole{120000};
};
WaitLimits CurrentWaitLimits();
// Installs limits and returns the ones they replace.
WaitLimits SetWaitLimits(WaitLimits limits);

} // namespace qz::dao
