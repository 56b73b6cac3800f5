// The user registry with many senders: how fast ThereIs from new addresses
// are taken in as the registry grows, and what ":users" costs then.
#include "comm/manager/TQVMan.h"
#include "net/TDiscoveryPacket.h"
#include "term/TTerminalFrontEnd.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

std::string Address(long i) {
    return "10." + std::to_string((i >> 16) & 255) + "." + std::to_string((i >> 8) & 255) + "." +
           std::to_string(i & 255);
}

std::string Hello(long i) {
    TDiscoveryPacket p;
    p.IsReply = true;
    p.Nick = "user" + std::to_string(i * 7919 % 100003); // captions in no order
    p.ComputerName = "pc";
    p.Login = "login";
    p.UserId = std::string(32, 'b');
    p.State = ManagerState::Idle;
    return p.Encode();
}

// Registers state.range(0) senders; the rate is that of the last tenth,
// where a registry that slows as it grows is slowest.
void BM_RegisterSenders(benchmark::State& state) {
    const long n = state.range(0);
    double lastTenth = 0;
    for (auto _ : state) {
        TQVMan man;
        CommandBlock block;
        auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < n; ++i) {
            if (i == n - n / 10)
                start = std::chrono::steady_clock::now();
            block.SetReceived(Address(i), Hello(i));
            man.RunHandler(TCommandWord::ThereIs, block);
        }
        lastTenth = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(man.Users().size());
    }
    state.counters["last_tenth/s"] = static_cast<double>(n / 10) / lastTenth;
}
BENCHMARK(BM_RegisterSenders)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// ":users" with the registry as 100k forged senders leave it.
void BM_UsersCommand(benchmark::State& state) {
    TQVMan man;
    CommandBlock block;
    for (long i = 0; i < state.range(0); ++i) {
        block.SetReceived(Address(i), Hello(i));
        man.RunHandler(TCommandWord::ThereIs, block);
    }
    FILE* sink = std::fopen("/dev/null", "w");
    TTerminalFrontEnd front(man, sink);
    for (auto _ : state)
        front.PrintUsers();
    std::fclose(sink);
    state.counters["rows"] = man.UserList().Count();
}
BENCHMARK(BM_UsersCommand)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
