/*
 * Carries tasks from any thread to the GUI thread through a locked deque, with an eventfd as the
 * wake-up signal. Post stores the task before it signals, so a woken loop finds it.
 */
#include "platform/TGuiCallQueue.h"

#include "platform/TExceptionReport.h"

#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

TGuiCallQueue::TGuiCallQueue() : EventFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TGuiCallQueue::~TGuiCallQueue() {
    if (EventFd >= 0)
        close(EventFd);
}

void TGuiCallQueue::Post(std::function<void()> task) {
    {
        std::lock_guard lock(Lock);
        Tasks.push_back(std::move(task));
    }
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(EventFd, &one, sizeof one);
}

std::size_t TGuiCallQueue::ProcessPending() {
    std::uint64_t counter = 0;
    // The counter is cleared before the tasks are taken: a Post in between causes at worst an
    // empty wake-up, never a lost one.
    [[maybe_unused]] ssize_t n = read(EventFd, &counter, sizeof counter);
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(Lock);
        batch.swap(Tasks);
    }
    for (auto& task : batch)
        TExceptionReport::Guard("GUI-thread task", task);
    return batch.size();
}

std::size_t TGuiCallQueue::WaitAndProcess(std::chrono::milliseconds timeout) {
    pollfd fd{EventFd, POLLIN, 0};
    poll(&fd, 1, static_cast<int>(timeout.count()));
    return ProcessPending();
}
