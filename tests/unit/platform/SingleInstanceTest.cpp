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
