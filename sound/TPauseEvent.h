#pragma once
// A manual-reset event: signalled means "run". Streams wait on it before
// each block; the GUI thread resets it to pause and sets it to resume.
#include <condition_variable>
#include <mutex>

class TPauseEvent {
public:
    void Set();
    void Reset();
    bool IsSet();
    void Wait();

private:
    std::mutex Lock;
    std::condition_variable Changed;
    bool Signalled = true;
};
