// The top of the program's event loop: where no window's handler is on the stack and no box or
// dialog waits for the clerk. What may close or replace windows (the reopen of a replaced data
// file, and its offer) runs only there (RunAtTopOfEventLoop), never from a loop turned inside
// some window's own work. A loop run by exec (a dialog, a box, a menu, a modal notice) shows in
// the thread's loop level; every loop the program's own code turns by hand goes through
// TurnEventLoop, which counts it.
#pragma once

#include <QEventLoop>

#include <chrono>
#include <functional>

namespace qz::ui {

// Processes pending events as QCoreApplication::processEvents does (a long repair's progress,
// the one work that turns the loop by hand; a notice slides on a timer), counted while it runs.
void TurnEventLoop(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);

// How many TurnEventLoop calls are running now, nested ones each counted.
int EventLoopTurns();

// Whether nothing else is running: the thread runs no loop beyond the outermost one, no
// TurnEventLoop is running and no application-modal window is up.
bool AtTopOfEventLoop();

// How often a run that found the program busy looks again.
inline constexpr std::chrono::milliseconds LookAgainEvery(250);

// Runs `run` once, from the event loop, the first time it finds AtTopOfEventLoop: it looks when
// the loop next runs, then every LookAgainEvery for as long as a box, a dialog or a handler's
// loop is up. A notice standing on screen, or any window without modality, holds nothing.
void RunAtTopOfEventLoop(std::function<void()> run);

// The loop level the program's own loop runs at: 1, the loop the application's exec runs. A test
// program, whose functions turn the loop by hand from outside any loop, sets 0.
void SetOutermostLoopLevel(int level);

} // namespace qz::ui
