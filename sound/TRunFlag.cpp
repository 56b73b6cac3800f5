#include "sound/TRunFlag.h"

bool TRunFlag::TrySet() {
    std::lock_guard g(Lock);
    if (Running)
        return false;
    Running = true;
    return true;
}

void TRunFlag::Clear() {
    // Notified under the lock: a waiter that wakes may destroy the flag, so
    // nothing may touch it after the lock is released.
    std::lock_guard g(Lock);
    Running = false;
    Cleared.notify_all();
}

bool TRunFlag::IsSet() const {
    std::lock_guard g(Lock);
    return Running;
}

bool TRunFlag::WaitClear(unsigned timeoutMs) {
    std::unique_lock g(Lock);
    return Cleared.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return !Running; });
}
