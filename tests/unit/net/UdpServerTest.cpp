#include "net/TUDPServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

// A sender whose destination port is the receiver's ephemeral port.
void AimAt(TUDPServer& sender, const TUDPServer& receiver) {
    // Service is the port text used for sending, separate from the port the sender itself is bound
    // to.
    sender.Service = std::to_string(receiver.LocalPort());
}

} // namespace

TEST(UdpServer, ResolveAddress) {
    struct Case {
        const char* host;
        const char* service;
        int result;
        const char* address;
        int port;
    };
    // A service may be a name or a number in C notation: 0x7D1 is 2001 and octal 03722 is 2002. A
    // null or empty host gives 0.0.0.0. An unknown service, or a port above 65535 such as 70000,
    // gives -3, and a bad host gives -2.
    const Case cases[] = {
        {nullptr, "2000", 1, "0.0.0.0", 2000},
        {"192.168.1.5", "0x7D1", 1, "192.168.1.5", 2001},
        {"10.0.0.1", "03722", 1, "10.0.0.1", 2002},
        {"localhost", "2005", 1, "127.0.0.1", 2005},
        {"", "domain", 1, "0.0.0.0", 53},
        {nullptr, "no-such-service-qv", -3, nullptr, 0},
        {nullptr, "70000", -3, nullptr, 0},
        {"bad..host", "2000", -2, nullptr, 0},
    };
    for (const auto& c : cases) {
        sockaddr_in out{};
        // A recognisable port is planted so that the check below can tell whether a failed lookup
        // wrote to out.
        out.sin_port = htons(1);
        int result = TUDPServer::ResolveAddress(c.host, c.service, out);
        EXPECT_EQ(result, c.result) << c.service;
        if (result != 1) {
            EXPECT_EQ(ntohs(out.sin_port), 1) << "failed lookup must leave out alone";
            continue;
        }
        char text[16];
        inet_ntop(AF_INET, &out.sin_addr, text, sizeof text);
        EXPECT_STREQ(text, c.address);
        EXPECT_EQ(ntohs(out.sin_port), c.port);
        EXPECT_EQ(out.sin_family, AF_INET);
    }
}

TEST(UdpServer, SendAndReceiveOnLoopback) {
    TUDPServer receiver("127.0.0.1", "0");
    TUDPServer sender("127.0.0.1", "0");
    ASSERT_GE(receiver.OpenResult(), 0);
    ASSERT_GE(sender.OpenResult(), 0);
    AimAt(sender, receiver);

    // The result counts the bytes of the text alone; no terminating zero is sent, which is why the
    // buffer is compared by length.
    EXPECT_EQ(sender.SendTo("127.0.0.1", "Exit Ann"), 8);
    char from[16] = {};
    char buffer[64] = {};
    EXPECT_EQ(receiver.Receive(from, buffer, sizeof buffer), 8);
    EXPECT_STREQ(from, "127.0.0.1");
    EXPECT_EQ(std::string(buffer, 8), "Exit Ann");

    EXPECT_EQ(sender.SendTo("localhost", "Rename X"), 8);
    std::uint32_t raw = 0;
    EXPECT_EQ(receiver.ReceiveRaw(&raw, buffer, sizeof buffer), 8);
    // ReceiveRaw hands out the sender's address in network byte order, hence the htonl.
    EXPECT_EQ(raw, htonl(INADDR_LOOPBACK));

    EXPECT_EQ(sender.SendTo("bad..host", "x"), -1);
}

TEST(UdpServer, OversizedDatagramIsCutToTheBuffer) {
    TUDPServer receiver("127.0.0.1", "0");
    TUDPServer sender("127.0.0.1", "0");
    AimAt(sender, receiver);
    std::string big(2500, 'q');
    EXPECT_EQ(sender.SendTo("127.0.0.1", big), 2500);
    std::string buffer(2000, '\0');
    // The last 500 of the 2500 bytes are lost, because UDP discards what does not fit the buffer.
    // A null sender pointer is allowed when the address is not wanted.
    EXPECT_EQ(receiver.Receive(nullptr, buffer.data(), buffer.size()), 2000);
    EXPECT_EQ(buffer, std::string(2000, 'q'));
}

TEST(UdpServer, SendToAllGoesToEveryTargetInOrder) {
    TUDPServer receiver("127.0.0.1", "0");
    TUDPServer sender("127.0.0.1", "0");
    AimAt(sender, receiver);
    sender.SendToAll("none"); // empty list sends nothing
    // The bad name sits in the middle to show that a failed target does not stop the next: "one"
    // arrives twice, then "two" once.
    sender.Targets = {"127.0.0.1", "bad..host", "localhost"};
    sender.SendToAll("one");
    sender.Targets = {"127.0.0.1"};
    sender.SendToAll("two");
    char buffer[16];
    for (const char* expected : {"one", "one", "two"}) {
        int n = receiver.Receive(nullptr, buffer, sizeof buffer);
        // A failed receive returns a negative count, which must not reach the string constructor
        // as a length.
        EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), expected);
    }
}

TEST(UdpServer, FailuresAreResults) {
    TUDPServer first("127.0.0.1", "0");
    // The port is already held by first, so this open fails, and sending or closing afterwards
    // returns -1 as well.
    TUDPServer clash("127.0.0.1", std::to_string(first.LocalPort()));
    EXPECT_EQ(clash.OpenResult(), -1);
    EXPECT_EQ(clash.SendTo("127.0.0.1", "x"), -1);
    EXPECT_EQ(clash.Close(), -1);
    TUDPServer badService("", "no-such-service-qv");
    EXPECT_EQ(badService.OpenResult(), -1);
    EXPECT_EQ(first.Close(), 1);
    // Closing works once; a second call finds no open socket.
    EXPECT_EQ(first.Close(), -1);
}

TEST(UdpServer, AddTargetListStopsAtThree) {
    struct Case {
        VectorIPAddresses start;
        const char* list;
        VectorIPAddresses expected;
    };
    const Case cases[] = {
        {{"192.168.1.255"},
         "10.1.1.1;10.1.1.2;10.1.1.3",
         {"192.168.1.255", "10.1.1.1", "10.1.1.2"}},
        {{}, "a;b;c;d", {"a", "b", "c"}},
        // Empty pieces are no targets and take no place in the limit.
        {{}, "a;;b", {"a", "b"}},
        {{}, ";;;a;;b;;c", {"a", "b", "c"}},
        {{}, " a ;b;", {" a ", "b"}},
        {{"x", "y", "z"}, "a", {"x", "y", "z"}},
        {{}, "", {}},
    };
    for (const auto& c : cases) {
        TUDPServer server("127.0.0.1", "0");
        server.Targets = c.start;
        server.AddTargetList(c.list);
        EXPECT_EQ(server.Targets, c.expected) << c.list;
    }
}

// A reply that the receive path still holds goes out before any datagram
// that a linked endpoint sends directly, from whatever thread; a gate may
// refuse a deferred reply but not a broadcast.
TEST(UdpServer, HeldRepliesLeaveBeforeALinkedEndpointsOwnDatagrams) {
    TUDPServer sink("127.0.0.1", "0");
    TUDPServer control("127.0.0.1", "0");
    TUDPServer voice("127.0.0.1", "0");
    AimAt(control, sink);
    AimAt(voice, sink);
    voice.SendAfterRepliesOf(control);
    struct RefuseAll : IReplyGate {
        bool MayReply(const sockaddr_in&, std::size_t) override { return false; }
    } refuse;

    control.DeferSends(true);
    EXPECT_EQ(control.SendTo("127.0.0.1", "Answer \x01"), 8);
    control.ReplyGate = &refuse;
    EXPECT_EQ(control.SendTo("127.0.0.1", "refused"), -1);
    control.Targets = {"127.0.0.1"};
    control.SendToAll("broadcast");
    std::thread([&] { EXPECT_EQ(voice.SendTo("127.0.0.1", "voice block"), 11); }).join();
    control.ReplyGate = nullptr;
    control.DeferSends(false);
    EXPECT_EQ(control.FlushDeferred(), 0u);
    char buffer[32];
    for (const char* expected : {"Answer \x01", "broadcast", "voice block"}) {
        int n = sink.Receive(nullptr, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), expected);
    }
}
