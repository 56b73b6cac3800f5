#include "term/TTermEventLoop.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

TEST(TermEventLoop, HandedOverWorkRunsOnTheLoopThreadAndTheCallerWaits) {
    TTermEventLoop loop;
    std::thread::id loopThread;
    std::thread::id ranOn;
    bool ran = false;
    std::thread worker;
    loop.Post([&] {
        loopThread = std::this_thread::get_id();
        worker = std::thread([&] {
            loop.RunAndWait([&] {
                ranOn = std::this_thread::get_id();
                ran = true;
            });
            // RunAndWait returned, so the work has run; Quit from here.
            EXPECT_TRUE(ran);
            loop.Post([&] { loop.Quit(3); });
        });
    });
    EXPECT_EQ(loop.Run(), 3);
    worker.join();
    EXPECT_EQ(ranOn, loopThread);
}

TEST(TermEventLoop, RunAndWaitAfterQuitReturnsWithoutRunning) {
    TTermEventLoop loop;
    loop.Post([&] { loop.Quit(); });
    loop.Run();
    bool ran = false;
    std::thread t([&] { loop.RunAndWait([&] { ran = true; }); });
    t.join();
    EXPECT_FALSE(ran);
}

TEST(TermEventLoop, ReadsLinesFromAPipeAndOutlivesItsEnd) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    TTermEventLoop loop;
    std::vector<std::string> lines;
    bool endSeen = false;
    loop.SetInput(fds[0], [&](const std::string& l) { lines.push_back(l); });
    // Once input has ended, the timer still ticks; a few ticks later we stop.
    int ticksAfterEnd = 0;
    loop.SetTimer(5, [&] {
        if (loop.InputEnded()) {
            endSeen = true;
            if (++ticksAfterEnd == 3)
                loop.Quit();
        }
    });
    const char* parts[] = {":us", "ers\n:nick A B\r\nhello", " world"};
    for (const char* p : parts)
        ASSERT_GT(write(fds[1], p, strlen(p)), 0);
    close(fds[1]);
    loop.Run();
    close(fds[0]);
    EXPECT_TRUE(endSeen);
    EXPECT_EQ(lines, (std::vector<std::string>{":users", ":nick A B", "hello world"}));
}

TEST(TermEventLoop, DevNullInputDoesNotEndTheLoop) {
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    TTermEventLoop loop;
    int lines = 0;
    loop.SetInput(fd, [&](const std::string&) { ++lines; });
    int ticks = 0;
    loop.SetTimer(1, [&] {
        if (++ticks == 5)
            loop.Quit(7);
    });
    EXPECT_EQ(loop.Run(), 7);
    EXPECT_TRUE(loop.InputEnded());
    EXPECT_EQ(lines, 0);
    close(fd);
}

TEST(TermEventLoop, TerminationSignalReachesTheLoop) {
    TTermEventLoop::BlockTerminationSignals();
    TTermEventLoop loop;
    int signals = 0;
    loop.SetSignalHandler([&] {
        ++signals;
        loop.Quit(0);
    });
    loop.Post([] { raise(SIGTERM); });
    loop.Run();
    EXPECT_EQ(signals, 1);
}

} // namespace
