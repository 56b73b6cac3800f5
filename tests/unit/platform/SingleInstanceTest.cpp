/*
 * Checks that one copy per folder counts as the first and that later copies can reach it. A test
 * builds guards over a folder and calls Acquire on the one that should be first before it uses
 * that guard's listening descriptor. What arrives is watched from the outside: poll waits until
 * the channel is readable, then TakeRequest tells whether it was a valid request. Guards given the
 * same path share one lock file and one socket, so they meet each other there.
 */
#include "platform/TSingleInstance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

struct TempDir {
    std::string Path;
    TempDir() {
        // mkdtemp writes the final name over the X characters, so the template must be a writable
        // array and not a string literal.
        char tmpl[] = "/tmp/qvsi-XXXXXX";
        Path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(Path); }
};

TEST(SingleInstance, SecondStartFindsTheFirstAndTellsIt) {
    TempDir dir;
    TSingleInstance first(dir.Path);
    ASSERT_EQ(first.Acquire(), TSingleInstance::Result::First);
    ASSERT_GE(first.ListenFd(), 0);

    TSingleInstance second(dir.Path);
    EXPECT_EQ(second.Acquire(), TSingleInstance::Result::Second);
    EXPECT_TRUE(second.NotifyFirst());

    pollfd p{first.ListenFd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    EXPECT_TRUE(first.TakeRequest());
}

TEST(SingleInstance, LockIsFreedWhenTheFirstEnds) {
    TempDir dir;
    {
        TSingleInstance first(dir.Path);
        ASSERT_EQ(first.Acquire(), TSingleInstance::Result::First);
    }
    TSingleInstance again(dir.Path);
    EXPECT_EQ(again.Acquire(), TSingleInstance::Result::First);
    // A stale socket file of a dead copy is replaced, not an obstacle.
    EXPECT_GE(again.ListenFd(), 0);
}

TEST(SingleInstance, NoRuntimeFolderStillLetsTheProgramRun) {
    TSingleInstance s("/nonexistent/qv-folder");
    EXPECT_EQ(s.Acquire(), TSingleInstance::Result::First);
    EXPECT_EQ(s.ListenFd(), -1);
    EXPECT_FALSE(s.NotifyFirst());
}

TEST(SingleInstance, ForeignBytesOnTheChannelAreNoRequest) {
    TempDir dir;
    TSingleInstance first(dir.Path);
    ASSERT_EQ(first.Acquire(), TSingleInstance::Result::First);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, first.SocketPath().c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(send(fd, "nonsense", 8, 0), 8);
    close(fd);
    pollfd p{first.ListenFd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    EXPECT_FALSE(first.TakeRequest());
}

} // namespace

namespace {

TEST(SingleInstance, LockFileThatIsASymlinkIsNotFollowed) {
    TempDir dir;
    std::string target = dir.Path + "/elsewhere";
    // Never acquires; it only tells where the lock file would lie, so that the link is in place
    // before the real attempt.
    TSingleInstance probe(dir.Path);
    ASSERT_EQ(symlink(target.c_str(), probe.LockPath().c_str()), 0);
    TSingleInstance s(dir.Path);
    EXPECT_EQ(s.Acquire(), TSingleInstance::Result::First); // runs, without that lock
    EXPECT_FALSE(std::filesystem::exists(target));
}

} // namespace

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

TEST(SingleInstance, AnotherUsersRequestIsRefused) {
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    // mkdtemp creates the folder with mode 0700, which would keep the other user from reaching the
    // socket at all.
    chmod(dir.Path.c_str(), 0755);
    TSingleInstance first(dir.Path);
    ASSERT_EQ(first.Acquire(), TSingleInstance::Result::First);
    chmod(first.SocketPath().c_str(), 0777);
    pid_t child = fork();
    // The child must end through _exit: returning from the test would destroy its copy of dir and
    // delete the folder the parent still uses.
    if (child == 0) {
        // The group goes first, because after the user ID is given up the process may no longer
        // change its group.
        if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)
            _exit(2);
        TSingleInstance other(dir.Path);
        _exit(other.NotifyFirst() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0); // the bytes went out...
    pollfd p{first.ListenFd(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 10000), 1);
    EXPECT_FALSE(first.TakeRequest()); // ...but do not count
}

} // namespace
