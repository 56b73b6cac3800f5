#pragma once

#include "platform/TPostingGuiDispatcher.h"

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>

// A GUI dispatcher for an event loop of our own (the terminal front end,
// tests): tasks wait in a queue until the GUI thread calls ProcessPending.
// WakeFd becomes readable while tasks wait, so the loop can poll() it
// together with its other descriptors.
class TGuiCallQueue final : public TPostingGuiDispatcher {
public:
    TGuiCallQueue();
    ~TGuiCallQueue() override;
    TGuiCallQueue(const TGuiCallQueue&) = delete;
    TGuiCallQueue& operator=(const TGuiCallQueue&) = delete;

    int WakeFd() const { return EventFd; }

    // Runs the tasks queued so far on the calling thread; returns how many.
    std::size_t ProcessPending();

    // Waits up to timeout for a task, then runs what is queued; returns how
    // many tasks ran.
    std::size_t WaitAndProcess(std::chrono::milliseconds timeout);

protected:
    void Post(std::function<void()> task) override;

private:
    std::mutex Lock;
    std::deque<std::function<void()>> Tasks;
    int EventFd = -1;
};
