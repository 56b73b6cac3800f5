#pragma once
// A manual-reset event: signalled means "run". Streams wait on it before
// each block; the GUI thread resets it to pause and sets it to resume.
#include <chrono>
#include <condition_variable>
#include <mutex>

class TPauseEvent {
public:
    void Set();
    void Reset();
    bool IsSet();
    void Wait();
    // When the event was last set after a pause (the epoch when never).
    std::chrono::steady_clock::time_point ResumedAt();

private:
    std::mutex Lock;
    std::condition_variable Changed;
    bool Signalled = true;
    std::chrono::steady_clock::time_point Resumed{};
};
