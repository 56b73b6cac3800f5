#include "platform/TGuiCallQueue.h"
#include "platform/TTerminationSignals.h"
#include "term/TTermEventLoop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The receive thread's hand-over as the program wires it: the queue's wake
// descriptor watched by the loop.
TEST(TermEventLoop, HandedOverWorkRunsOnTheLoopThreadWhileTheCallerWaits) {
    TTermEventLoop loop;
    TGuiCallQueue queue;
    queue.AdoptCurrentThread();
    loop.WatchFd(queue.WakeFd(), [&] { queue.ProcessPending(); });
    std::thread::id ranOn;
    bool returned = false;
    std::thread worker([&] {
        bool ran = queue.RunAndWait([&] { ranOn = std::this_thread::get_id(); });
        // Written by the worker and read only after join, so the plain bool needs no lock.
        returned = ran;
        // Posted only after RunAndWait has come back, so the loop can't quit while the handed-over
        // work is still waiting.
        loop.Post([&] { loop.Quit(3); });
    });
    EXPECT_EQ(loop.Run(), 3);
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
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
    // The pieces form one stream with both kinds of line end, and the last line has none: "hello
    // world" must still be delivered when the pipe closes. Writing it all before Run works because
    // these few bytes fit in the pipe's buffer.
    const char* parts[] = {":us", "ers\n:nick A B\r\nhello", " world"};
    for (const char* p : parts)
        ASSERT_GT(write(fds[1], p, strlen(p)), 0);
    // Closing the last write end is what gives the reader end of file; without it InputEnded stays
    // false and the timer never quits the loop.
    close(fds[1]);
    loop.Run();
    close(fds[0]);
    EXPECT_TRUE(endSeen);
    EXPECT_EQ(lines, (std::vector<std::string>{":users", ":nick A B", "hello world"}));
}

TEST(TermEventLoop, AnEndlessLineComesInBoundedPieces) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    TTermEventLoop loop;
    std::vector<size_t> sizes;
    loop.SetInput(fds[0], [&](const std::string& l) { sizes.push_back(l.size()); });
    loop.SetTimer(5, [&] {
        if (loop.InputEnded())
            loop.Quit();
    });
    // Needs its own thread: 40 x 4096 = 163840 bytes exceed the usual pipe buffer, so a write on
    // this thread before Run would block with nobody reading.
    std::thread writer([&] {
        std::string chunk(4096, 'x');
        for (int i = 0; i < 40; ++i) // 160 KiB, no line end
            ASSERT_EQ(write(fds[1], chunk.data(), chunk.size()), 4096);
        close(fds[1]);
    });
    loop.Run();
    writer.join();
    close(fds[0]);
    size_t total = 0;
    for (size_t n : sizes) {
        // A piece may overshoot MaxLine by up to 4096 bytes. The sum below shows that no byte is
        // lost or doubled where the line is cut.
        EXPECT_LE(n, TTermEventLoop::MaxLine + 4096);
        total += n;
    }
    EXPECT_EQ(total, 40u * 4096u);
    EXPECT_GE(sizes.size(), 2u);
}

TEST(TermEventLoop, DevNullInputDoesNotEndTheLoop) {
    int fd = open("/dev/null", O_RDONLY);
    ASSERT_GE(fd, 0);
    TTermEventLoop loop;
    int lines = 0;
    // Reading /dev/null gives end of file at once, so the input ends without a single line and
    // only the timer is left to stop the loop.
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
    // Must come before the raise: an unblocked SIGTERM would take its default action and kill the
    // test process.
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
    TTerminationSignals::DisarmDeadline(); // this process goes on with other tests
}

// A loop whose tasks, timer and descriptor callbacks throw keeps running.
TEST(TermEventLoop, ExceptionsDoNotEndTheLoop) {
    TTermEventLoop loop;
    int ticks = 0;
    loop.Post([] { throw std::runtime_error("task"); });
    loop.SetTimer(1, [&] {
        // Quit comes before the throw, so the code 5 has to survive the exception.
        if (++ticks == 3)
            loop.Quit(5);
        throw std::logic_error("tick");
    });
    EXPECT_EQ(loop.Run(), 5);
    EXPECT_EQ(ticks, 3);
}

// However stuck the program is after a termination signal, it ends: by the
// deadline after the first signal, at once after a second one, with the
// signal's exit code and, at the deadline, a line that says why.
TEST(TermEventLoop, TerminationSignalEndsAStuckProcess) {
    const struct {
        int Signal, Count;
        bool Line;
    } cases[] = {{SIGTERM, 1, true}, {SIGINT, 1, true}, {SIGTERM, 2, false}};
    for (const auto& c : cases) {
        int err[2];
        ASSERT_EQ(pipe(err), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(err[1], STDERR_FILENO);
            TTerminationSignals::Block();
            TTerminationSignals taken;
            for (int i = 0; i < c.Count; ++i)
                raise(c.Signal);
            for (;;)
                pause(); // nobody ever looks at the descriptor
        }
        close(err[1]);
        int status = 0;
        pid_t done = 0;
        // Generous: the deadline is a few seconds.
        for (int i = 0; i < 600 && (done = waitpid(child, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        std::string said;
        char buf[256];
        for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
            said.append(buf, static_cast<std::size_t>(n));
        close(err[0]);
        ASSERT_NE(done, 0) << "a stuck process outlived signal " << c.Signal;
        ASSERT_TRUE(WIFEXITED(status)) << c.Signal << " x" << c.Count;
        EXPECT_EQ(WEXITSTATUS(status), 128 + c.Signal);
        EXPECT_EQ(said, c.Line
                            ? "Quorvane: not ended 5 s after the termination signal; ending now\n"
                            : "");
    }
}

} // namespace
