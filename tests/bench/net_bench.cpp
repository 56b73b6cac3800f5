// Cost of the receive path: word matching and discovery reading on one
// payload, and whole datagrams over loopback through the receive thread and
// the hand-over to the GUI thread.
#include "net/TDiscoveryPacket.h"
#include "net/TNetListenThread.h"
#include "platform/TGuiCallQueue.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <thread>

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

} // namespace

BENCHMARK_MAIN();
