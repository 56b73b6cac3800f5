#include "net/TNetListenThread.h"
#include "platform/TGuiCallQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

struct Seen {
    TCommandWord Word;
    std::string Sender;
    std::string Text;
    std::size_t TextLength;
    bool OnGuiThread;
    bool GuardIntact;
};

// A control endpoint on an ephemeral loopback port with its receive thread.
// The test thread plays the GUI thread and pumps the queue.
class ListenFixture : public ::testing::Test {
protected:
    ListenFixture() : Endpoint("127.0.0.1", "0"), Thread(Endpoint, Net, Gui, Block) {
        Net.SetLocalAddresses({"127.3.3.3", "10.200.0.1"});
        for (std::size_t i = 0; i < CommandWordCount; ++i) {
            auto word = static_cast<TCommandWord>(i);
            Thread.SetHandler(word, [this, word](CommandBlock& block) {
                Log.push_back({word, std::string(block.SenderText()),
                               std::string(block.PayloadText()), block.PayloadText().size(),
                               std::this_thread::get_id() == GuiThread,
                               block.Payload[CommandBlock::PayloadSize] == '\0'});
            });
        }
    }

    void SendFrom(const char* source, std::string_view bytes) {
        TUDPServer sender(source, "0");
        ASSERT_GE(sender.OpenResult(), 0) << source;
        sender.Service = std::to_string(Endpoint.LocalPort());
        // An empty datagram does go out, but fewer than one byte counts as a
        // failed send.
        ASSERT_EQ(sender.SendTo("127.0.0.1", bytes),
                  bytes.empty() ? -1 : static_cast<int>(bytes.size()));
    }

    // Waits (generously) until the handlers have logged count entries.
    bool PumpUntilLogged(std::size_t count) {
        auto deadline = std::chrono::steady_clock::now() + 30s;
        while (Log.size() < count && std::chrono::steady_clock::now() < deadline)
            Gui.WaitAndProcess(50ms);
        return Log.size() >= count;
    }

    NET_INFORMATION Net;
    TGuiCallQueue Gui;
    CommandBlock Block;
    TUDPServer Endpoint;
    TNetListenThread Thread;
    std::vector<Seen> Log;
    std::thread::id GuiThread = std::this_thread::get_id();
};

} // namespace

TEST_F(ListenFixture, DropsOwnAndLoopbackAndUnknownThenDispatchesInOrder) {
    Thread.Start();
    SendFrom("127.0.0.1", "Exit from loopback");
    SendFrom("127.3.3.3", "WhoIsThere own broadcast");
    SendFrom("127.1.2.3", "");
    SendFrom("127.1.2.3", "exit lowercase");
    SendFrom("127.1.2.3", "Hello unknown");
    SendFrom("127.1.2.3", "Messages are words");
    SendFrom("127.0.0.9", "Rename loopback again");
    SendFrom("127.1.2.3", "ChatMessage main hi");
    SendFrom("127.10.0.1", "Rename last");
    ASSERT_TRUE(PumpUntilLogged(3));
    // Everything dropped was sent before the last datagram, so had it not
    // been dropped it would be in the log by now.
    ASSERT_EQ(Log.size(), 3u);
    EXPECT_EQ(Log[0].Word, TCommandWord::Message);
    EXPECT_EQ(Log[0].Sender, "127.1.2.3");
    EXPECT_EQ(Log[0].Text, "Messages are words");
    EXPECT_EQ(Log[1].Word, TCommandWord::ChatMessage);
    EXPECT_EQ(Log[2].Word, TCommandWord::Rename);
    EXPECT_EQ(Log[2].Sender, "127.10.0.1");
    for (const auto& seen : Log)
        EXPECT_TRUE(seen.OnGuiThread);
}

TEST_F(ListenFixture, PayloadIsZeroFilledAndCutAtTheArea) {
    Thread.Start();
    SendFrom("127.1.2.3", "Message " + std::string(CommandBlock::PayloadSize, 'a'));
    SendFrom("127.1.2.3", "Message " + std::string(CommandBlock::PayloadSize - 8, 'b'));
    SendFrom("127.1.2.3", "Exit x");
    ASSERT_TRUE(PumpUntilLogged(3));
    EXPECT_EQ(Log[0].TextLength, CommandBlock::PayloadSize);
    EXPECT_EQ(Log[1].TextLength, CommandBlock::PayloadSize);
    // The short datagram sees no leftovers of the long one before it.
    EXPECT_EQ(Log[2].Text, "Exit x");
    for (const auto& seen : Log)
        EXPECT_TRUE(seen.GuardIntact);
}

TEST_F(ListenFixture, StopsWhileBlockedInReceive) {
    Thread.Start();
    EXPECT_TRUE(Thread.Running());
    Thread.Stop();
    EXPECT_FALSE(Thread.Running());
    Thread.Stop(); // a second stop is harmless
}

TEST_F(ListenFixture, StopsWhileWaitingForTheGuiThread) {
    Thread.Start();
    SendFrom("127.1.2.3", "IamAbsent ws");
    // The handler is queued for the GUI thread, which does not run it but
    // stops the receive thread instead.
    pollfd fd{Gui.WakeFd(), POLLIN, 0};
    ASSERT_EQ(poll(&fd, 1, 30000), 1);
    Thread.Stop();
    Gui.ProcessPending();
    EXPECT_TRUE(Log.empty());
}

TEST_F(ListenFixture, UnusableEndpointDoesNotSpin) {
    Endpoint.Close();
    Thread.Start();
    Thread.Stop();
    EXPECT_TRUE(Log.empty());
}

// Sources that no peer can have are dropped before any handler sees them:
// an answer would go to a whole subnet, a group or nowhere.
TEST(ListenDispatch, DatagramsFromUnusableSourcesAreDropped) {
    TUDPServer endpoint("127.0.0.1", "0");
    NET_INFORMATION net;
    net.SetLocalAddresses({"10.0.0.5"});
    net.SetSubnetEdges({0x0A000000, 0x0A0000FF});
    TInlineGuiDispatcher gui;
    CommandBlock block;
    TNetListenThread thread(endpoint, net, gui, block);
    int calls = 0;
    thread.SetHandler(TCommandWord::Message, [&](CommandBlock&) { ++calls; });
    struct Case {
        const char* sender;
        bool handled;
    } cases[] = {{"10.0.0.255", false}, {"10.0.0.0", false},        {"224.0.0.1", false},
                 {"0.0.0.0", false},    {"255.255.255.255", false}, {"10.0.0.5", false},
                 {"", false},           {"10.0.0.7", true},         {"10.0.1.255", true}};
    for (const auto& c : cases) {
        calls = 0;
        block.SetReceived(c.sender, "Message x:hi");
        EXPECT_EQ(thread.Dispatch(), c.handled) << c.sender;
        EXPECT_EQ(calls, c.handled ? 1 : 0) << c.sender;
    }
}

TEST(ListenDispatch, WordWithoutHandlerIsDropped) {
    TUDPServer endpoint("127.0.0.1", "0");
    NET_INFORMATION net;
    TInlineGuiDispatcher gui;
    CommandBlock block;
    TNetListenThread thread(endpoint, net, gui, block);
    int calls = 0;
    thread.SetHandler(TCommandWord::ThereIs, [&](CommandBlock&) { ++calls; });
    block.SetReceived("10.0.0.2", "WhoIsThere x");
    EXPECT_FALSE(thread.Dispatch());
    block.SetReceived("10.0.0.2", "ThereIs x");
    EXPECT_TRUE(thread.Dispatch());
    EXPECT_EQ(calls, 1);
}

// A handler that throws loses its own datagram, not the rest of the batch,
// the thread or the GUI thread's loop; the thread still stops.
TEST_F(ListenFixture, AThrowingHandlerLosesOnlyItsOwnDatagram) {
    Thread.SetHandler(TCommandWord::Exit, [](CommandBlock&) { throw std::runtime_error("bad"); });
    Thread.Start();
    SendFrom("127.1.2.3", "Exit first");
    SendFrom("127.1.2.3", "Rename after");
    SendFrom("127.1.2.3", "Exit again");
    SendFrom("127.1.2.3", "Rename last");
    ASSERT_TRUE(PumpUntilLogged(2));
    EXPECT_EQ(Log[0].Text, "Rename after");
    EXPECT_EQ(Log[1].Text, "Rename last");
    Thread.Stop();
    EXPECT_FALSE(Thread.Running());
}

namespace {

// Counts the hand-overs on their way to the queue.
struct CountingDispatcher : IGuiDispatcher {
    TGuiCallQueue Queue;
    std::atomic<int> Calls{0};
    bool RunAndWait(const std::function<void()>& task, std::stop_token stop) override {
        ++Calls;
        return Queue.RunAndWait(task, stop);
    }
    bool RunAndWait(const std::function<void()>& task, std::stop_token stop,
                    const std::function<void()>& meanwhile) override {
        ++Calls;
        return Queue.RunAndWait(task, stop, meanwhile);
    }
};

} // namespace

// What waits on the socket goes over in batches, in arrival order: a burst
// costs a few hand-overs, not one per datagram.
TEST(ListenBatches, ABurstGoesOverInFewHandOversInOrder) {
    NET_INFORMATION net;
    CountingDispatcher gui;
    CommandBlock block;
    TUDPServer endpoint("127.0.0.1", "0");
    TNetListenThread thread(endpoint, net, gui, block);
    ASSERT_GE(endpoint.SetReceiveBuffer(TNetListenThread::ReceiveBufferBytes), 0);
    std::vector<std::string> seen;
    thread.SetHandler(TCommandWord::Rename,
                      [&](CommandBlock& b) { seen.emplace_back(b.PayloadText()); });
    TUDPServer sender("127.1.2.3", "0");
    sender.Service = std::to_string(endpoint.LocalPort());
    constexpr int Burst = 1000;
    for (int i = 0; i < Burst; ++i)
        ASSERT_GT(sender.SendTo("127.0.0.1", "Rename " + std::to_string(i)), 0);
    thread.Start();
    auto deadline = std::chrono::steady_clock::now() + 30s;
    while (seen.size() < Burst && std::chrono::steady_clock::now() < deadline)
        gui.Queue.WaitAndProcess(50ms);
    thread.Stop();
    ASSERT_EQ(seen.size(), static_cast<size_t>(Burst));
    for (int i = 0; i < Burst; ++i)
        ASSERT_EQ(seen[static_cast<size_t>(i)], "Rename " + std::to_string(i));
    EXPECT_LE(gui.Calls.load(), Burst / static_cast<int>(TNetListenThread::BatchSize) + 2);
    EXPECT_EQ(thread.HandledCount(), static_cast<size_t>(Burst));
}

// A handler's answers to a flood from one address are bounded by what that
// address sent: 100 datagrams of 9 bytes draw 36 answers of 25 (with a clock
// that stands still, all in one second: the first few at once, then as the
// bytes come); an answer to a subnet's broadcast address never goes out.
TEST_F(ListenFixture, AnswersToOneAddressStayWithinWhatItSent) {
    TUDPServer peer("127.1.2.3", "0");
    ASSERT_GE(peer.OpenResult(), 0);
    peer.Service = std::to_string(Endpoint.LocalPort());
    Endpoint.Service = std::to_string(peer.LocalPort());
    Net.SetSubnetEdges({0x0AC80000, 0x0AC800FF});
    const auto frozen = std::chrono::steady_clock::now();
    Thread.ReplyBudget = TReplyBudget([frozen] { return frozen; });
    std::vector<int> toBroadcast;
    Thread.SetHandler(TCommandWord::Message, [&](CommandBlock& block) {
        Log.push_back({TCommandWord::Message, {}, {}, 0, true, true});
        Endpoint.SendTo(block.SenderText(), std::string(25, 'r'));
        toBroadcast.push_back(Endpoint.SendTo("10.200.0.255", "r"));
    });
    Thread.Start();
    constexpr int Flood = 100;
    for (int i = 0; i < Flood; ++i)
        ASSERT_EQ(peer.SendTo("127.0.0.1", "Message x"), 9);
    ASSERT_TRUE(PumpUntilLogged(Flood));
    Thread.Stop(); // sends what the last batch left
    int answers = 0;
    char buffer[64];
    while (peer.WaitReadable(0) == 1 && peer.Receive(nullptr, buffer, sizeof buffer) == 25)
        ++answers;
    EXPECT_EQ(answers, Flood * 9 / 25);
    EXPECT_EQ(toBroadcast, std::vector<int>(Flood, -1));
}

TEST(UdpReceiveBuffer, HoldsASubnetsAnswersOrWhatTheSystemAllows) {
    TUDPServer endpoint("127.0.0.1", "0");
    int granted = endpoint.SetReceiveBuffer(TNetListenThread::ReceiveBufferBytes);
    if (geteuid() == 0)
        EXPECT_GE(granted, TNetListenThread::ReceiveBufferBytes);
    else
        EXPECT_GT(granted, 0);
    TUDPServer closed("127.0.0.1", "0");
    closed.Close();
    EXPECT_EQ(closed.SetReceiveBuffer(1 << 20), -1);
}
