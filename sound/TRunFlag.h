#pragma once
// The running flag of one stream: its thread sets it on entry and clears it
// on exit, and the GUI thread waits for it to clear.
#include <condition_variable>
#include <mutex>

class TRunFlag {
public:
    // false when the flag was already set (a start request to ignore).
    bool TrySet();
    void Clear();
    bool IsSet() const;
    // Waits until the flag is clear, at most timeoutMs; false when it is
    // still set then.
    bool WaitClear(unsigned timeoutMs);

private:
    mutable std::mutex Lock;
    std::condition_variable Cleared;
    bool Running = false;
};
