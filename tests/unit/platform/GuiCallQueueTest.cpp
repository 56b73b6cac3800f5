#include "platform/TGuiCallQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <poll.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Pumps the queue on this (the GUI) thread until done() holds; the deadline
// is only a guard against a hang, never part of what is checked.
template <class Done> bool PumpUntil(TGuiCallQueue& queue, Done done) {
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        queue.WaitAndProcess(50ms);
    }
    return true;
}

bool WakeFdReadable(const TGuiCallQueue& queue) {
    pollfd fd{queue.WakeFd(), POLLIN, 0};
    return poll(&fd, 1, 30000) == 1;
}

} // namespace

TEST(GuiCallQueue, TaskRunsOnTheGuiThreadWhileTheCallerWaits) {
    TGuiCallQueue queue;
    const auto gui = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<int> result{-1};
    std::jthread worker([&] {
        int value = 0;
        bool ran = queue.RunAndWait([&] {
            ranOn = std::this_thread::get_id();
            value = 42;
        });
        // The caller's locals were written by the GUI thread before it returned.
        result = ran ? value : -2;
    });
    ASSERT_TRUE(PumpUntil(queue, [&] { return result != -1; }));
    EXPECT_EQ(result, 42);
    EXPECT_EQ(ranOn, gui);
}

TEST(GuiCallQueue, CallOnTheGuiThreadRunsInline) {
    TGuiCallQueue queue;
    int runs = 0;
    EXPECT_TRUE(queue.RunAndWait([&] { ++runs; }));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(queue.ProcessPending(), 0u);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_FALSE(queue.RunAndWait([&] { ++runs; }, stopped.get_token()));
    EXPECT_EQ(runs, 1);
}

TEST(GuiCallQueue, StopWithdrawsATaskThatHasNotStarted) {
    TGuiCallQueue queue;
    std::stop_source stop;
    std::atomic<int> result{-1};
    int runs = 0;
    std::jthread worker([&] { result = queue.RunAndWait([&] { ++runs; }, stop.get_token()); });
    ASSERT_TRUE(WakeFdReadable(queue));
    stop.request_stop();
    worker.join();
    EXPECT_EQ(result, 0);
    // The withdrawn task still sits in the queue and must do nothing.
    EXPECT_EQ(queue.ProcessPending(), 1u);
    EXPECT_EQ(runs, 0);
}

TEST(GuiCallQueue, StopDuringARunningTaskStillWaitsForIt) {
    TGuiCallQueue queue;
    std::stop_source stop;
    std::atomic<int> result{-1};
    bool finished = false;
    std::jthread worker([&] {
        bool ran = queue.RunAndWait(
            [&] {
                stop.request_stop();
                finished = true;
            },
            stop.get_token());
        // Returning while the task still ran would let the caller's data go.
        result = ran && finished ? 1 : 0;
    });
    ASSERT_TRUE(PumpUntil(queue, [&] { return result != -1; }));
    EXPECT_EQ(result, 1);
}
