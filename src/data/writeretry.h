// A write that meets a data file locked by another seat beyond the engine's busy timeout waits a
// random while and runs again, whole, instead of failing the user's save: with several seats
// saving back to back the engine's lock goes to whoever grabs it next, so a plain retry at a
// fixed pace could lose to the others again and again.
#pragma once

#include <functional>

namespace qz::data {

// Runs attempt, which must do all its writing in its own transaction and leave none open when
// it throws. An engine error 3218 (locked) runs it again after a randomised back-off, for up to
// two minutes (dao::WaitLimits); any other exception, and the last 3218, reach the caller. The alerts an attempt
// raises are held (AlertHold) and shown once it has ended; those of an attempt run again are
// dropped, as the next run raises its own.
void RetryWhileLocked(const std::function<void()>& attempt);

} // namespace qz::data
