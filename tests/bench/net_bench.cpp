// Cost of the receive path: word matching and discovery reading on one
// payload, and whole datagrams over loopback through the receive thread and
// the hand-over to the GUI thread.
#include "net/TDiscoveryPacket.h"
#include "net/TNetListenThread.h"
#include "platform/TGuiCallQueue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

std::string Discovery(bool reply = false) {
    TDiscoveryPacket p;
    p.IsReply = reply;
    p.Nick = "Anna Petrova";
    p.ComputerName = "ws-accounting-07";
    p.Login = "apetrova";
    p.UserId = std::string(32, 'c');
    return p.Encode();
}

void BM_MatchLastWord(benchmark::State& state) {
    CommandBlock block;
    block.SetReceived("10.0.0.2", "Rename Somebody Else");
    for (auto _ : state)
        benchmark::DoNotOptimize(MatchCommandWord(block.PayloadArea()));
}
BENCHMARK(BM_MatchLastWord);

void BM_ParseDiscovery(benchmark::State& state) {
    CommandBlock block;
    block.SetReceived("10.0.0.2", Discovery());
    for (auto _ : state)
        benchmark::DoNotOptimize(TDiscoveryPacket::Parse(block.PayloadArea()));
}
BENCHMARK(BM_ParseDiscovery);

// One datagram at a time, sent and waited for, so the figure is the round of
// receive, drops, match and GUI hand-over without queueing in the socket.
void BM_ReceiveAndDispatch(benchmark::State& state) {
    NET_INFORMATION net;
    net.SetLocalAddresses({"10.0.0.5"});
    TGuiCallQueue gui;
    CommandBlock block;
    TUDPServer endpoint("127.0.0.1", "0");
    TUDPServer sender("127.1.2.3", "0");
    sender.Service = std::to_string(endpoint.LocalPort());
    TNetListenThread thread(endpoint, net, gui, block);
    std::uint64_t handled = 0;
    thread.SetHandler(TCommandWord::ThereIs, [&](CommandBlock& b) {
        if (TDiscoveryPacket::Parse(b.PayloadArea()))
            ++handled;
    });
    thread.Start();
    std::string bytes = Discovery(true);
    for (auto _ : state) {
        std::uint64_t before = handled;
        sender.SendTo("127.0.0.1", bytes);
        while (handled == before)
            gui.WaitAndProcess(std::chrono::milliseconds(100));
    }
    thread.Stop();
    state.counters["datagrams/s"] =
        benchmark::Counter(static_cast<double>(handled), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceiveAndDispatch)->UseRealTime();

// Datagrams handled per second under a flood: a second thread sends as
// fast as loopback takes them for the whole run, while this thread plays the
// GUI thread. Argument 0 floods with absence notes (the handler finds no
// row), 1 with ThereIs that the handler reads. Drops are the datagrams the
// socket had no room for.
void BM_HandledUnderFlood(benchmark::State& state) {
    NET_INFORMATION net;
    net.SetLocalAddresses({"10.0.0.5"});
    TGuiCallQueue gui;
    CommandBlock block;
    TUDPServer endpoint("127.0.0.1", "0");
    TNetListenThread thread(endpoint, net, gui, block);
    std::uint64_t handledCount = 0, parsed = 0;
    thread.SetHandler(TCommandWord::IamAbsent, [&](CommandBlock&) { ++handledCount; });
    thread.SetHandler(TCommandWord::ThereIs, [&](CommandBlock& b) {
        parsed += TDiscoveryPacket::Parse(b.PayloadArea()).has_value();
        ++handledCount;
    });
    const std::string bytes =
        state.range(0) == 0 ? std::string("IamAbsent flood") : Discovery(true);
    thread.Start();
    std::atomic<bool> flooding{true};
    std::atomic<std::uint64_t> offered{0};
    // Three senders: one alone cannot fill the receive path any more.
    auto sendFlood = [&] {
        TUDPServer sender("127.1.2.3", "0");
        sockaddr_in to{};
        TUDPServer::ResolveAddress("127.0.0.1", std::to_string(endpoint.LocalPort()).c_str(), to);
        constexpr unsigned Batch = 64;
        mmsghdr headers[Batch]{};
        iovec area{const_cast<char*>(bytes.data()), bytes.size()};
        for (auto& h : headers) {
            h.msg_hdr.msg_iov = &area;
            h.msg_hdr.msg_iovlen = 1;
            h.msg_hdr.msg_name = &to;
            h.msg_hdr.msg_namelen = sizeof to;
        }
        while (flooding)
            if (int n = sendmmsg(sender.Socket, headers, Batch, 0); n > 0)
                offered += static_cast<std::uint64_t>(n);
    };
    std::vector<std::thread> floods;
    for (int i = 0; i < 3; ++i)
        floods.emplace_back(sendFlood);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (std::chrono::steady_clock::now() < until)
            gui.WaitAndProcess(std::chrono::milliseconds(10));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    flooding = false;
    for (auto& f : floods)
        f.join();
    thread.Stop();
    const double handled = static_cast<double>(handledCount);
    state.counters["handled/s"] = handled / seconds;
    state.counters["offered/s"] = static_cast<double>(offered.load()) / seconds;
    state.counters["handled%"] = 100.0 * handled / std::max<double>(1, offered.load());
    benchmark::DoNotOptimize(parsed);
}
BENCHMARK(BM_HandledUnderFlood)->Arg(0)->Arg(1)->Iterations(10)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
