#include "ui/TQtGuiDispatcher.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Runs the Qt event loop until done() holds; the limit only guards a hang.
template <class Done> bool ProcessEventsUntil(Done done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 30000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(1);
    }
    return true;
}

} // namespace

TEST(QtGuiDispatcher, TaskRunsInTheEventLoopWhileTheCallerWaits) {
    QObject context;
    TQtGuiDispatcher gui(&context);
    std::atomic<int> result{-1};
    QThread* ranIn = nullptr;
    std::jthread worker([&] {
        int value = 0;
        bool ran = gui.RunAndWait([&] {
            ranIn = QThread::currentThread();
            value = 7;
        });
        result = ran ? value : -2;
    });
    ASSERT_TRUE(ProcessEventsUntil([&] { return result != -1; }));
    EXPECT_EQ(result, 7);
    EXPECT_EQ(ranIn, context.thread());
}

TEST(QtGuiDispatcher, StopWithdrawsAWaitingTask) {
    QObject context;
    TQtGuiDispatcher gui(&context);
    std::stop_source stop;
    int runs = 0;
    std::atomic<bool> returned{false};
    std::atomic<bool> posted{false};
    std::jthread worker([&] {
        posted = true;
        EXPECT_FALSE(gui.RunAndWait([&] { ++runs; }, stop.get_token()));
        returned = true;
    });
    // The event loop is not run, so the task cannot start before the stop;
    // whether the stop comes before or after the post, the caller returns
    // and the task never runs, not even when the loop runs later.
    while (!posted)
        std::this_thread::yield();
    stop.request_stop();
    worker.join();
    EXPECT_TRUE(returned);
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}
