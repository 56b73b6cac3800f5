#include "net/tls/TTlsIdentity.h"
#include "net/tls/TTlsSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

class TlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qv-tls-XXXXXX";
        Top = mkdtemp(pattern);
    }
    void TearDown() override { fs::remove_all(Top); }
    std::unique_ptr<TTlsIdentity> Load(const std::string& name) {
        std::string error;
        auto id = TTlsIdentity::LoadOrCreate(Top + "/conf/" + name, error);
        EXPECT_TRUE(id) << error;
        return id;
    }
    std::string Top;
};

} // namespace

TEST_F(TlsTest, TheKeyIsMadeOncePrivateAndKeepsItsFingerprint) {
    auto first = Load("Transfer.key");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Fingerprint().size(), 64u);
    struct stat st {};
    ASSERT_EQ(stat((Top + "/conf/Transfer.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A copy restored with looser modes is made private again on reading.
    chmod((Top + "/conf/Transfer.key").c_str(), 0644);
    auto again = Load("Transfer.key");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Fingerprint(), first->Fingerprint());
    ASSERT_EQ(stat((Top + "/conf/Transfer.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(Load("Other.key")->Fingerprint(), first->Fingerprint());
    // A file that holds no key is an error, not a new key over it.
    { std::ofstream(Top + "/conf/Broken.key") << "not a key"; }
    std::string error;
    EXPECT_EQ(TTlsIdentity::LoadOrCreate(Top + "/conf/Broken.key", error), nullptr);
    EXPECT_FALSE(error.empty());
}

// Both ends of a real TLS 1.3 session see the other's key and move bytes.
TEST_F(TlsTest, BothSidesSeeEachOthersKeyOverTls13) {
    auto server = Load("server.key");
    auto client = Load("client.key");
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    std::atomic<bool> stop{false};
    std::string serverSaw, received(5, '\0');
    std::thread peer([&] {
        TTlsSession s(fds[0], *server, true, stop);
        if (s.Handshake() && s.Receive(received.data(), received.size()))
            serverSaw = s.PeerFingerprint();
    });
    TTlsSession c(fds[1], *client, false, stop);
    ASSERT_TRUE(c.Handshake()) << c.Error();
    EXPECT_EQ(c.Protocol(), "TLS1.3");
    EXPECT_EQ(c.PeerFingerprint(), server->Fingerprint());
    EXPECT_TRUE(c.Send("hello", 5));
    peer.join();
    EXPECT_EQ(serverSaw, client->Fingerprint());
    EXPECT_EQ(received, "hello");
}

TEST_F(TlsTest, AStopEndsAWaitForAPeerThatSaysNothing) {
    auto id = Load("k.key");
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    std::atomic<bool> stop{true};
    TTlsSession s(fds[0], *id, true, stop, 0);
    EXPECT_FALSE(s.Handshake());
    EXPECT_EQ(s.Error(), "cancelled");
    close(fds[1]);
}

// A peer that stops sending ends the session once the stall limit has gone
// by, however long the test machine takes to get there.
TEST_F(TlsTest, APeerThatStallsEndsTheSession) {
    auto id = Load("k.key");
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    std::atomic<bool> stop{false};
    TTlsSession s(fds[0], *id, true, stop, 200);
    EXPECT_FALSE(s.Handshake());
    EXPECT_EQ(s.Error(), "nothing moved for 1 s");
    close(fds[1]);
}
