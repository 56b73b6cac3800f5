// How many discovery datagrams per second the manager registers, and how
// the cost grows with the number of peers it already knows.
#include "comm/manager/TQVMan.h"
#include "net/CommandWords.h"
#include "net/TDiscoveryPacket.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::string Address(int i) {
    return "10." + std::to_string(i / 65536 % 256) + "." + std::to_string(i / 256 % 256) + "." +
           std::to_string(i % 256);
}

std::string ThereIs(int i) {
    TDiscoveryPacket p;
    p.IsReply = true;
    p.Nick = "user" + std::to_string(i * 7919 % 100003); // rows insert all over the list
    p.ComputerName = "pc" + std::to_string(i);
    p.Login = "login";
    p.UserId = std::string(32, 'a');
    p.State = ManagerState::Idle;
    return p.Encode();
}

struct Lan {
    TQVMan Man; // no endpoint: replies are not sent, only registration counts
    CommandBlock Block;
    std::vector<std::string> Addresses, Payloads;

    explicit Lan(int peers) {
        for (int i = 0; i < peers + 1; ++i) {
            Addresses.push_back(Address(i + 1));
            Payloads.push_back(ThereIs(i));
        }
        for (int i = 0; i < peers; ++i)
            Receive(i);
    }
    // What the receive thread hands over: the match, then the handler.
    void Receive(int i) {
        Block.SetReceived(Addresses[i], Payloads[i]);
        auto word = MatchCommandWord(Block.PayloadText());
        Man.RunHandler(*word, Block);
    }
};

// The steady state: a peer already listed announces itself again.
void BM_KnownPeerDatagram(benchmark::State& state) {
    int peers = static_cast<int>(state.range(0));
    Lan lan(peers);
    int i = 0;
    for (auto _ : state) {
        lan.Receive(i);
        if (++i == peers)
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

// A newcomer: record, sorted row, partner lookup; its Exit keeps the size.
void BM_NewPeerAndExit(benchmark::State& state) {
    int peers = static_cast<int>(state.range(0));
    Lan lan(peers);
    std::string exitPayload = "Exit newcomer";
    for (auto _ : state) {
        lan.Receive(peers);
        lan.Block.SetReceived(lan.Addresses[peers], exitPayload);
        lan.Man.RunHandler(TCommandWord::Exit, lan.Block);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}

// A whole refresh: the list emptied, every peer answering and relisted,
// the purge finding nobody to remove. Items are the answers.
void BM_RefreshRound(benchmark::State& state) {
    int peers = static_cast<int>(state.range(0));
    Lan lan(peers);
    for (auto _ : state) {
        lan.Man.RefreshUserList();
        for (int i = 0; i < peers; ++i)
            lan.Receive(i);
        for (int t = 0; t < TQVMan::PurgeTicks; ++t)
            lan.Man.TickPurge();
    }
    state.SetItemsProcessed(state.iterations() * peers);
}

BENCHMARK(BM_KnownPeerDatagram)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_NewPeerAndExit)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_RefreshRound)->Arg(10)->Arg(100)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
