/*
 * Runs network discovery and the listening thread against real interfaces, in a child process with
 * a network namespace of its own. InPrivateNetwork forks, sets up the namespace and turns the text
 * returned by the test body into an exit code, which the parent maps to pass, fail or skip. The
 * bodies report by returned text because a gtest failure recorded in the child would not reach the
 * parent. Both build the same pair of interfaces first, so the expected addresses are fixed.
 */
#include "net/TNetListenThread.h"
#include "net/TUDPServer.h"
#include "platform/TGuiCallQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Must differ from 0 and 1, the exit codes the child uses for success and failure.
constexpr int SkipCode = 77;

// Runs body in a child process inside a network namespace of its own, where
// interfaces and the fixed port cannot disturb anybody; the namespace ends
// with the child. body returns an error text, empty on success.
void InPrivateNetwork(const std::function<std::string()>& body) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root for a private network namespace";
    // fork copies unwritten stdio buffers, so text still waiting here could otherwise be printed
    // by both processes.
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A new network namespace starts with its loopback interface down, and the tests send
        // through 127.0.0.1.
        if (unshare(CLONE_NEWNET) != 0 || system("ip link set lo up") != 0)
            _exit(SkipCode);
        std::string error = body();
        if (!error.empty())
            fprintf(stderr, "%s\n", error.c_str());
        // _exit leaves at once, without the exit handlers and static destructors inherited from
        // the parent's test run.
        _exit(error.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit code, so a crash in body fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == SkipCode)
        GTEST_SKIP() << "cannot set up a network namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

bool Sh(const char* command) {
    return system(command) == 0;
}

std::string Join(const VectorIPAddresses& list) {
    std::string text;
    for (const auto& item : list)
        text += item + ",";
    return text;
}

// Two ends of a veth pair, each with an address of another subnet, and a
// default route through the first.
bool BuildTwoInterfaces() {
    return Sh("ip link add qvn0 type veth peer name qvn1") &&
           Sh("ip addr add 10.77.1.5/24 dev qvn0") && Sh("ip addr add 10.88.0.9/16 dev qvn1") &&
           Sh("ip link set qvn0 up") && Sh("ip link set qvn1 up") &&
           Sh("ip route add default via 10.77.1.1 dev qvn0");
}

} // namespace

TEST(PrivateNetwork, DiscoversInterfacesAndDefaultRoute) {
    InPrivateNetwork([]() -> std::string {
        if (!BuildTwoInterfaces())
            return "ip commands failed";
        NET_INFORMATION net;
        TUDPServer::DiscoverLocalNetwork(net);
        std::string local = Join(net.GetLocalAddresses());
        std::string broadcast = Join(net.BroadcastAddresses);
        if (local != "10.77.1.5,10.88.0.9,")
            return "local addresses " + local;
        if (net.SubnetMask != "255.255.255.0")
            return "mask " + net.SubnetMask;
        if (broadcast != "10.77.1.255,10.88.255.255,")
            return "broadcast addresses " + broadcast;
        net.SubnetMask = "255.255.0.0";
        TUDPServer::DiscoverLocalNetwork(net);
        if (Join(net.BroadcastAddresses) != "10.77.255.255,")
            return "typed mask gave " + Join(net.BroadcastAddresses);
        return {};
    });
}

TEST(PrivateNetwork, OwnDirectedBroadcastComesBackAndIsDropped) {
    InPrivateNetwork([]() -> std::string {
        if (!BuildTwoInterfaces())
            return "ip commands failed";
        NET_INFORMATION net;
        TUDPServer::DiscoverLocalNetwork(net);
        TUDPServer endpoint("", "2000");
        if (endpoint.OpenResult() < 0)
            return "cannot bind port 2000";
        endpoint.Targets = net.BroadcastAddresses;

        // First without the thread: the broadcast does reach our own socket.
        endpoint.SendToAll("WhoIsThere probe");
        // The 30 seconds only guard against a hang. Receive is called after poll reports data, so
        // it does not block.
        pollfd fd{endpoint.Socket, POLLIN, 0};
        if (poll(&fd, 1, 30000) != 1)
            return "own broadcast did not come back";
        char sender[16] = {};
        char buffer[64] = {};
        endpoint.Receive(sender, buffer, sizeof buffer);
        if (!net.IsLocalAddress(sender))
            return std::string("came back from a foreign address ") + sender;

        TGuiCallQueue gui;
        CommandBlock block;
        TNetListenThread thread(endpoint, net, gui, block);
        std::vector<std::string> seen;
        // The same recorder serves both commands, so an own WhoIsThere that slips through shows up
        // in seen as an extra entry.
        auto log = [&](CommandBlock& b) { seen.emplace_back(b.PayloadText()); };
        thread.SetHandler(TCommandWord::WhoIsThere, log);
        thread.SetHandler(TCommandWord::Rename, log);
        thread.Start();
        endpoint.SendToAll("WhoIsThere again");
        TUDPServer peer("127.1.2.3", "0");
        peer.Service = "2000";
        peer.SendTo("127.0.0.1", "Rename marker");
        auto deadline = std::chrono::steady_clock::now() + 30s;
        // Work the thread hands to the queue runs inside WaitAndProcess, so this thread has to
        // keep pumping for the handlers to be called.
        while (seen.empty() && std::chrono::steady_clock::now() < deadline)
            gui.WaitAndProcess(50ms);
        thread.Stop();
        if (seen.size() != 1 || seen[0] != "Rename marker")
            return "handlers saw " + std::to_string(seen.size()) + " datagrams";
        return {};
    });
}
