/*
 * One mutex guards the flag and its resume time; Wait() sleeps until Set() wakes every waiter.
 */
#include "sound/TPauseEvent.h"

void TPauseEvent::Set() {
    std::lock_guard g(Lock);
    // Setting an already set event keeps the old time, so repeated calls don't look like a resume.
    if (!Signalled)
        Resumed = std::chrono::steady_clock::now();
    Signalled = true;
    Changed.notify_all();
}

void TPauseEvent::Reset() {
    std::lock_guard g(Lock);
    Signalled = false;
}

bool TPauseEvent::IsSet() {
    std::lock_guard g(Lock);
    return Signalled;
}

void TPauseEvent::Wait() {
    std::unique_lock g(Lock);
    Changed.wait(g, [this] { return Signalled; });
}

std::chrono::steady_clock::time_point TPauseEvent::ResumedAt() {
    std::lock_guard g(Lock);
    return Resumed;
}
