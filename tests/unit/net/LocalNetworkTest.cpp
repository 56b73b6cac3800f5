#include "net/TLocalNetwork.h"
#include "net/TUDPServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>

using namespace TLocalNetwork;

namespace {

// The result of ParseDotted is dereferenced unchecked, so text must be a valid dotted quad.
std::uint32_t Ip(const char* text) {
    return *ParseDotted(text);
}

TInterfaceAddress Iface(const char* name, const char* address, const char* mask, bool up = true) {
    TInterfaceAddress item;
    item.Name = name;
    item.Address = Ip(address);
    item.Mask = Ip(mask);
    item.Up = up;
    // Loopback follows from the name alone: a 127.x address under another name would count as an
    // ordinary interface.
    item.Loopback = std::string(name) == "lo";
    return item;
}

TInterfaceAddress Loopback() {
    return Iface("lo", "127.0.0.1", "255.0.0.0");
}

// A hostAddress of nullopt stands for a host name without an address, an empty defaultRoute for a
// machine without a default route. The order of interfaces matters, since it settles which usable
// one is first and how the resulting lists are ordered.
TFacts Facts(std::optional<std::uint32_t> hostAddress, std::vector<TInterfaceAddress> interfaces,
             std::string defaultRoute = {}) {
    TFacts facts;
    facts.HostName = "ws";
    facts.HostAddress = hostAddress;
    facts.Interfaces = std::move(interfaces);
    facts.DefaultRouteInterface = std::move(defaultRoute);
    facts.Login = "ann";
    return facts;
}

// Both lists are compared in order, so a case also fixes that the primary address and its
// broadcast come first.
struct Result {
    VectorIPAddresses Local;
    std::string Mask;
    VectorIPAddresses Broadcast;
};

Result Discover(const TFacts& facts, const std::string& typedMask = {}) {
    NET_INFORMATION net;
    net.SubnetMask = typedMask;
    // Apply reads the mask text placed in net and may overwrite it, which is why the mask is
    // returned along with the lists.
    Apply(facts, net);
    return {net.GetLocalAddresses(), net.SubnetMask, net.BroadcastAddresses};
}

} // namespace

TEST(LocalNetwork, AddressesMaskAndBroadcasts) {
    struct Case {
        const char* name;
        TFacts facts;
        std::string typedMask;
        Result expected;
    };
    const Case cases[] = {
        {"detected mask of the primary address",
         Facts(Ip("192.168.1.5"), {Loopback(), Iface("eth0", "192.168.1.5", "255.255.255.0")}),
         "",
         {{"192.168.1.5"}, "255.255.255.0", {"192.168.1.255"}}},
        {"second adapter adds its broadcast, a third with the same adds nothing",
         Facts(Ip("192.168.1.5"),
               {Loopback(), Iface("eth0", "192.168.1.5", "255.255.255.0"),
                Iface("eth1", "10.0.0.7", "255.0.0.0"), Iface("eth2", "10.9.9.9", "255.0.0.0")}),
         "",
         {{"192.168.1.5", "10.0.0.7", "10.9.9.9"},
          "255.255.255.0",
          {"192.168.1.255", "10.255.255.255"}}},
        {"typed mask is used as is and other adapters add nothing",
         Facts(Ip("172.16.4.20"), {Iface("eth0", "172.16.4.20", "255.255.255.0"),
                                   Iface("eth1", "10.0.0.7", "255.0.0.0")}),
         "255.255.0.0",
         {{"172.16.4.20", "10.0.0.7"}, "255.255.0.0", {"172.16.255.255"}}},
        {"typed mask that is not a dotted quad makes the primary its own broadcast",
         Facts(Ip("172.16.4.20"), {Iface("eth0", "172.16.4.20", "255.255.0.0")}),
         "255.255.x.0",
         {{"172.16.4.20"}, "255.255.x.0", {"172.16.4.20"}}},
        {"host name on loopback: the default route's interface is primary",
         Facts(Ip("127.0.1.1"),
               {Loopback(), Iface("eth0", "10.1.0.4", "255.255.0.0"),
                Iface("wlan0", "192.168.7.9", "255.255.255.0")},
               "wlan0"),
         "",
         {{"192.168.7.9", "10.1.0.4"}, "255.255.255.0", {"192.168.7.255", "10.1.255.255"}}},
        {"host name names an address the machine lacks",
         Facts(Ip("172.17.0.2"), {Loopback(), Iface("veth0", "10.77.1.5", "255.255.255.0")}),
         "",
         {{"10.77.1.5"}, "255.255.255.0", {"10.77.1.255"}}},
        {"no default route: first interface that is up",
         Facts(std::nullopt, {Loopback(), Iface("eth0", "10.1.0.4", "255.255.0.0", false),
                              Iface("eth1", "10.2.0.4", "255.255.0.0")}),
         "",
         {{"10.2.0.4"}, "255.255.0.0", {"10.2.255.255"}}},
        {"primary without a mask of its own falls back to a class C mask",
         Facts(Ip("10.3.3.3"), {Iface("eth0", "10.3.3.3", "0.0.0.0")}),
         "",
         {{"10.3.3.3"}, "255.255.255.0", {"10.3.3.255"}}},
        {"two addresses on one subnet give one broadcast address",
         Facts(Ip("192.168.1.5"), {Iface("eth0", "192.168.1.5", "255.255.255.0"),
                                   Iface("eth0", "192.168.1.6", "255.255.255.0")}),
         "",
         {{"192.168.1.5", "192.168.1.6"}, "255.255.255.0", {"192.168.1.255"}}},
        {"only loopback: no own address, no broadcast, mask left alone",
         Facts(Ip("127.0.0.1"), {Loopback()}),
         "",
         {{}, "", {}}},
    };
    for (const auto& c : cases) {
        // Discover starts from a new NET_INFORMATION, so no mask or list carries over from the
        // case before.
        Result r = Discover(c.facts, c.typedMask);
        EXPECT_EQ(r.Local, c.expected.Local) << c.name;
        EXPECT_EQ(r.Mask, c.expected.Mask) << c.name;
        EXPECT_EQ(r.Broadcast, c.expected.Broadcast) << c.name;
    }
}

TEST(LocalNetwork, NamesAreFilledAndApplyingAgainGivesTheSame) {
    TFacts facts{
        "desk-3",
        Ip("192.168.1.5"),
        {Iface("eth0", "192.168.1.5", "255.255.255.0"), Iface("eth1", "10.0.0.7", "255.0.0.0")},
        "",
        "ann"};
    NET_INFORMATION net;
    // Nick is set beforehand to show that Apply fills ComputerName and Login but leaves this field
    // alone.
    net.Nick = "kept";
    Apply(facts, net);
    VectorIPAddresses first = net.BroadcastAddresses;
    EXPECT_EQ(net.ComputerName, "desk-3");
    EXPECT_EQ(net.Login, "ann");
    EXPECT_EQ(net.Nick, "kept");
    // The caller sets the mask text before each run: empty for detection.
    net.SubnetMask.clear();
    Apply(facts, net);
    EXPECT_EQ(net.BroadcastAddresses, first);
    EXPECT_TRUE(net.IsLocalAddress("10.0.0.7"));
    EXPECT_FALSE(net.IsLocalAddress("10.0.0.70"));
    EXPECT_EQ(net.PrimaryAddress(), "192.168.1.5");
}

TEST(LocalNetwork, DefaultRouteFromRouteTable) {
    const char* table =
        "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
        "eth0\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
        "wlan0\t00000000\t0107A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
        "eth0\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
        "tun0\t00000000\t00000000\t0000\t0\t0\t1\t00000000\t0\t0\t0\n";
    // A default route has destination 00000000. Of the three such rows tun0 has the lowest metric,
    // but its flags are 0000, so it is not up. That leaves wlan0 with 600 and eth0 with 100, and
    // the lower metric wins although its row comes later.
    EXPECT_EQ(DefaultRouteFromTable(table), "eth0");
    EXPECT_EQ(DefaultRouteFromTable(""), "");
    // A row with too few fields is passed over and gives no interface name.
    EXPECT_EQ(DefaultRouteFromTable("Iface\tDestination\nbroken line\n"), "");
}

TEST(LocalNetwork, ThisMachineNeverYieldsLoopback) {
    NET_INFORMATION net;
    TUDPServer::DiscoverLocalNetwork(net);
    char host[256] = {};
    // One byte less than the array is offered, so the zeroed last byte still ends a name that
    // fills the rest.
    gethostname(host, sizeof host - 1);
    EXPECT_EQ(net.ComputerName, host);
    EXPECT_FALSE(net.Login.empty());
    auto isLoopback = [](const std::string& a) { return a.starts_with("127."); };
    VectorIPAddresses local = net.GetLocalAddresses();
    EXPECT_TRUE(std::none_of(local.begin(), local.end(), isLoopback));
    EXPECT_TRUE(
        std::none_of(net.BroadcastAddresses.begin(), net.BroadcastAddresses.end(), isLoopback));
    // An own address brings at least one broadcast address with it, and without own addresses
    // there is nothing to broadcast to, so the lists are empty together or not at all.
    EXPECT_EQ(local.empty(), net.BroadcastAddresses.empty());
}

// No peer sends from an own address, an edge of an own subnet, or an address
// that is never a host's; every other address may be a peer's.
TEST(LocalNetwork, UnusableSendersAreOwnEdgesAndNeverPeers) {
    NET_INFORMATION net;
    Apply(Facts(std::nullopt, {Loopback(), Iface("eth0", "10.99.0.1", "255.255.255.0"),
                               Iface("eth1", "172.16.4.20", "255.255.0.0"),
                               Iface("p2p", "192.0.2.0", "255.255.255.254")}),
          net);
    struct Case {
        const char* address;
        bool unusable;
    } cases[] = {
        {"10.99.0.1", true},       {"172.16.4.20", true},     {"10.99.0.255", true},
        {"10.99.0.0", true},       {"172.16.255.255", true},  {"172.16.0.0", true},
        {"0.0.0.0", true},         {"255.255.255.255", true}, {"224.0.0.1", true},
        {"239.255.255.250", true}, {"10.99.0.2", false},      {"10.99.1.255", false},
        {"172.16.4.255", false},   {"192.0.2.1", false},      {"223.255.255.255", false},
        {"240.0.0.1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(net.IsUnusableSender(Ip(c.address)), c.unusable) << c.address;
    // A typed mask makes its own subnet's edges unusable too.
    NET_INFORMATION typed;
    typed.SubnetMask = "255.255.0.0";
    Apply(Facts(std::nullopt, {Iface("eth0", "10.99.0.1", "255.255.255.0")}), typed);
    EXPECT_TRUE(typed.IsUnusableSender(Ip("10.99.255.255")));
    EXPECT_TRUE(typed.IsUnusableSender(Ip("10.99.0.255")));
}
