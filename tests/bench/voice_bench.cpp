// Whole voice sessions in one process: every peer is a manager with its own
// sound engine on a virtual card, its control and voice endpoints bound to
// an address of its own on the loopback of a private network namespace (so
// the fixed ports are ours), and one thread that plays the GUI thread of all
// of them. Needs root for the namespace; skipped otherwise.
//
//   BM_ConferenceCpu  an owner and five members speaking at once: CPU of the
//                     process per peer, as a percentage of one core
//   BM_CallDelay      mouth-to-ear delay of a call in both directions: where
//                     each side's signal appears in the other's recording,
//                     against the moment its microphone took it; and what
//                     the playout buffers add (their share of it); with smooth
//                     playback on and off, the microphone's clean-ups on and
//                     off (they hold the voice back by their own latency)
#include "comm/manager/TMainTimer.h"
#include "comm/manager/TQVMan.h"
#include "comm/voice/TVoiceEngineOnSound.h"
#include "comm/voice/TVoiceSessions.h"
#include "net/CommandWords.h"
#include "net/ManagerState.h"
#include "net/TUDPServer.h"
#include "platform/TGuiCallQueue.h"
#include "platform/audio/TVirtualSoundCard.h"
#include "sound/TSound.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int Rate = 8000;

bool EnterPrivateNetwork() {
    if (unshare(CLONE_NEWNET) != 0)
        return false;
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(s, SIOCGIFFLAGS, &ifr) == 0;
    ifr.ifr_flags |= IFF_UP;
    up = up && ioctl(s, SIOCSIFFLAGS, &ifr) == 0;
    close(s);
    return up;
}

// What peer `index` says: the speech sample, forward for even peers and
// backward for odd ones, each starting at a place of its own, so that no
// two resemble each other. Speech, not noise: the microphone's noise
// suppression takes a steady noise for what it is and removes it, and the
// measure would then lose the speaker it looks for.
std::vector<int16_t> SpeechOf(int index) {
    std::ifstream f(QV_TEST_DATA "/speech-8k16.wav", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> x(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    if (!x.empty())
        std::memcpy(x.data(), bytes.data() + 44, x.size() * 2);
    if (index % 2)
        std::reverse(x.begin(), x.end());
    if (!x.empty())
        std::rotate(x.begin(), x.begin() + (index / 2) * (x.size() / 3) % x.size(), x.end());
    return x;
}

void WriteWav(const std::string& path, const std::vector<int16_t>& x) {
    std::ofstream f(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = static_cast<uint32_t>(x.size() * 2);
    f.write("RIFF", 4);
    u32(36 + bytes);
    f.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(1);
    u32(Rate);
    u32(Rate * 2);
    u16(2);
    u16(16);
    f.write("data", 4);
    u32(bytes);
    f.write(reinterpret_cast<const char*>(x.data()), bytes);
}

// Samples of a WAV file the virtual card wrote, as signed values.
std::vector<double> ReadRecording(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::vector<char> all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<double> out;
    if (all.size() < 44)
        return out;
    const uint16_t bits = static_cast<uint8_t>(all[34]) | (static_cast<uint8_t>(all[35]) << 8);
    for (size_t i = 44; i + (bits / 8) <= all.size(); i += bits / 8)
        out.push_back(bits == 8 ? (static_cast<uint8_t>(all[i]) - 128.0) * 256.0
                                : static_cast<int16_t>(static_cast<uint8_t>(all[i]) |
                                                       (static_cast<uint8_t>(all[i + 1]) << 8)));
    return out;
}

// A playback stream that notes when its first block came: the virtual
// card's file starts there.
class TTimedOutput : public TAudioOutputStream {
public:
    TTimedOutput(std::unique_ptr<TAudioOutputStream> s, std::atomic<Clock::time_point>& first)
        : Stream(std::move(s)), First(first) {}
    int Write(const uint8_t* data, size_t length) override {
        if (!Written) {
            First = Clock::now();
            Written = true;
        }
        return Stream->Write(data, length);
    }
    bool WaitForFreeBlock(uint32_t ms) override { return Stream->WaitForFreeBlock(ms); }
    bool WaitAllDone(uint32_t ms) override { return Stream->WaitAllDone(ms); }
    void Reset() override { Stream->Reset(); }

private:
    std::unique_ptr<TAudioOutputStream> Stream;
    std::atomic<Clock::time_point>& First;
    bool Written = false;
};

// The virtual card, with the moment a capture stream started its clip and
// a playback stream its file.
class TTimedCard : public TAudioBackend {
public:
    explicit TTimedCard(TVirtualCardConfig c) : Card(std::move(c)) {}
    std::vector<std::string> OutputDeviceNames() override { return Card.OutputDeviceNames(); }
    std::vector<std::string> InputDeviceNames() override { return Card.InputDeviceNames(); }
    int OpenOutput(unsigned i, const TWaveFormat& f, size_t n,
                   std::unique_ptr<TAudioOutputStream>& out) override {
        std::unique_ptr<TAudioOutputStream> inner;
        int r = Card.OpenOutput(i, f, n, inner);
        if (inner)
            out = std::make_unique<TTimedOutput>(std::move(inner), OutputOpened);
        return r;
    }
    int OpenInput(unsigned i, const TWaveFormat& f, size_t n,
                  std::unique_ptr<TAudioInputStream>& out) override {
        InputOpened = Clock::now();
        return Card.OpenInput(i, f, n, out);
    }
    bool SupportsOutputFormat(const TWaveFormat& f) override {
        return Card.SupportsOutputFormat(f);
    }
    TAudioMixer* Mixer() override { return Card.Mixer(); }

    std::atomic<Clock::time_point> InputOpened{}, OutputOpened{};

private:
    TVirtualSoundCard Card;
};

// One peer. Peers are never destroyed; the process ends with their
// streams running.
struct TPeer {
    TPeer(int index, const std::string& folder, const std::vector<std::string>& all) {
        Address = all[index];
        In = folder + "/in" + std::to_string(index) + ".wav";
        Out = folder + "/out" + std::to_string(index) + ".wav";
        WriteWav(In, SpeechOf(index));
        TVirtualCardConfig config;
        config.Inputs.push_back({In, true});
        config.Outputs.push_back(Out);
        auto card = std::make_unique<TTimedCard>(config);
        Card = card.get();
        Sound.SetBackend(std::move(card));
        Sound.EnumerateDevices();
        Man.Net().Nick = "p" + std::to_string(index);
        Man.Net().ComputerName = Man.Net().Nick;
        Man.Net().SetLocalAddresses({Address});
        Man.Settings().AutoPhoneUp = false;
        Control = std::make_unique<TUDPServer>(Address, "2000");
        for (const auto& a : all)
            if (a != Address)
                Control->Targets.push_back(a);
        Man.Control = Control.get();
        Engine = std::make_unique<TVoiceEngineOnSound>(Sound, Man);
        Voice = std::make_unique<TVoiceSessions>(Man, *Engine, &Timer, &Gui);
        Engine->SetLink(&Voice->Context);
        const std::string host = Address;
        Voice->Context.MakeEndpoint = [host](uint16_t port) {
            return std::make_unique<TUDPServer>(host, std::to_string(port));
        };
        Gui.AdoptCurrentThread();
        // The program's receive thread drops loopback senders, and here
        // every peer is one: this loop hands every command over instead.
        Listener = std::thread([this] {
            for (;;) {
                Block.ClearPayload();
                Block.PayloadLength =
                    Control->Receive(Block.Sender, Block.Payload, CommandBlock::PayloadSize);
                if (Block.PayloadLength < 0)
                    return;
                auto word = MatchCommandWord(Block.PayloadText());
                if (word)
                    Gui.RunAndWait([this, w = *word] { Man.RunHandler(w, Block); });
            }
        });
    }

    std::string Address, In, Out;
    TTimedCard* Card = nullptr;
    TSound Sound;
    TQVMan Man;
    TMainTimer Timer{Man};
    TGuiCallQueue Gui;
    std::unique_ptr<TUDPServer> Control;
    CommandBlock Block;
    std::unique_ptr<TVoiceEngineOnSound> Engine;
    std::unique_ptr<TVoiceSessions> Voice;
    std::thread Listener;
};

std::vector<TPeer*> MakePeers(int count) {
    char folder[] = "/tmp/qvvoice-bench-XXXXXX";
    if (!mkdtemp(folder))
        return {};
    std::vector<std::string> all;
    for (int i = 0; i < count; ++i)
        all.push_back("127.0.0." + std::to_string(i + 1));
    std::vector<TPeer*> peers;
    for (int i = 0; i < count; ++i)
        peers.push_back(new TPeer(i, folder, all)); // never freed, see TPeer
    return peers;
}

// Runs every peer's handlers until done() holds or a minute has passed.
template <typename F> bool Pump(const std::vector<TPeer*>& peers, F done) {
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (Clock::now() > until)
            return false;
        for (TPeer* p : peers)
            p->Gui.ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void PumpFor(const std::vector<TPeer*>& peers, std::chrono::milliseconds span) {
    const auto until = Clock::now() + span;
    Pump(peers, [&] { return Clock::now() >= until; });
}

double ProcessCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Where in one clip period the recording at `at` (a second of it) matches
// the clip best: the delay in samples, searched from 0 to 3 s. A second
// holds speech wherever it falls in the sample.
long BestDelay(const std::vector<double>& heard, size_t at, const std::vector<int16_t>& clip,
               double clipPositionAtAt) {
    const size_t n = Rate;
    if (heard.size() < at + n)
        return -1;
    double best = 0;
    long bestDelay = -1;
    const long period = static_cast<long>(clip.size());
    for (long d = 0; d < 3 * Rate; ++d) {
        long c = static_cast<long>(std::llround(clipPositionAtAt)) - d;
        c = ((c % period) + period) % period;
        double s = 0, e = 0;
        for (size_t k = 0; k < n; ++k) {
            const double v = clip[(c + k) % period];
            s += heard[at + k] * v;
            e += v * v;
        }
        const double score = s / std::sqrt(e + 1e-9);
        if (score > best) {
            best = score;
            bestDelay = d;
        }
    }
    double h = 0;
    for (size_t k = 0; k < n; ++k)
        h += heard[at + k] * heard[at + k];
    if (best / std::sqrt(h + 1e-9) < 0.5)
        return -1; // nothing of the caller in this piece
    return bestDelay;
}

void BM_CallDelay(benchmark::State& state) {
    if (!EnterPrivateNetwork()) {
        state.SkipWithError("needs root for a private network namespace");
        return;
    }
    auto peers = MakePeers(2);
    TPeer* a = peers[0];
    TPeer* b = peers[1];
    const uint8_t quality = static_cast<uint8_t>(state.range(0));
    a->Man.Settings().TalkQualityFlags = b->Man.Settings().TalkQualityFlags = quality;
    // The second argument: 1 with the playout buffer, 0 block by block as
    // before it (the comparison of what it adds).
    a->Man.Settings().SmoothPlayback = b->Man.Settings().SmoothPlayback = state.range(1) != 0;
    // The third: the microphone's clean-ups on (as a first start has them) or off.
    for (TPeer* p : peers) {
        QVManagerSettings& s = p->Man.Settings();
        s.EchoCancellation = s.NoiseSuppression = s.AutomaticGain = state.range(2) != 0;
    }
    // One WhoIsThere and its ThereIs make them known to each other; no
    // other discovery may come later, as an idle one would end the call.
    a->Man.SendDiscovery(a->Block, true);
    Pump(peers, [&] { return a->Man.UserList().Count() == 1 && b->Man.UserList().Count() == 1; });
    PumpFor(peers, std::chrono::milliseconds(300));
    a->Voice->Talk.SelectRow(0);
    a->Voice->Talk.TalkToggle();
    Pump(peers, [&] { return b->Man.State() == ManagerState::Ringing; });
    // The call rings for a while, as a person takes a moment to answer: the
    // caller's microphone is open (paused) all that time.
    PumpFor(peers, std::chrono::milliseconds(2000));
    b->Voice->Talk.TalkToggle();
    Pump(peers, [&] { return b->Engine->PlayRunning(); });
    // Each direction: where the speaker's signal appears in the listener's
    // recording, against the moment the speaker's microphone took it.
    struct DIRECTION {
        TPeer* From;
        TPeer* To;
        std::vector<int16_t> Clip;
        double Total = 0;
    } directions[] = {{a, b, SpeechOf(0)}, {b, a, SpeechOf(1)}};
    int measured = 0;
    for (auto _ : state) {
        PumpFor(peers, std::chrono::milliseconds(4000));
        double seconds[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            DIRECTION& dir = directions[k];
            const auto heard = ReadRecording(dir.To->Out);
            const double recordStart =
                std::chrono::duration<double>(dir.To->Card->OutputOpened.load() -
                                              dir.From->Card->InputOpened.load())
                    .count();
            const size_t at = heard.size() > 2 * Rate ? heard.size() - 2 * Rate : 0;
            // The clip sample the speaker's microphone took when the
            // listener's speaker played recording sample `at`, were there no
            // delay.
            const double position = (recordStart + static_cast<double>(at) / Rate) * Rate;
            const long d = BestDelay(heard, at, dir.Clip, position);
            if (d < 0) {
                state.SkipWithError(k == 0 ? "the caller was not heard"
                                           : "the callee was not heard");
                return;
            }
            seconds[k] = static_cast<double>(d) / Rate;
            dir.Total += seconds[k];
        }
        ++measured;
        state.SetIterationTime(std::max(seconds[0], seconds[1]));
    }
    state.counters["caller_to_callee_ms"] = 1000.0 * directions[0].Total / measured;
    state.counters["callee_to_caller_ms"] = 1000.0 * directions[1].Total / measured;
    state.counters["block_ms"] = 240; // talk blocks at 8000 Hz
#if __has_include("sound/TVoicePlayout.h")
    for (int k = 0; k < 2; ++k)
        if (auto p = directions[k].To->Engine->LastPlayout())
            state.counters[k == 0 ? "callee_buffer_ms" : "caller_buffer_ms"] =
                p->Buffer().AddedDelayMs();
#endif
}
BENCHMARK(BM_CallDelay)
    ->ArgNames({"quality", "smooth", "processing"})
    // PCM 8-bit, ADPCM 16-bit; smooth playback on, off; clean-ups on, off
    ->ArgsProduct({{1, 0x89}, {1, 0}, {1, 0}})
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

// Last: its peers keep running once it is done.
void BM_ConferenceCpu(benchmark::State& state) {
    if (!EnterPrivateNetwork()) {
        state.SkipWithError("needs root for a private network namespace");
        return;
    }
    auto peers = MakePeers(6);
    TPeer* owner = peers[0];
    owner->Voice->Conference.ConferenceAction();
    Pump(peers, [&] {
        for (size_t i = 1; i < peers.size(); ++i)
            if (!peers[i]->Voice->Context.Link.ConferenceExists)
                return false;
        return true;
    });
    for (size_t i = 1; i < peers.size(); ++i) {
        peers[i]->Voice->Conference.ConferenceAction();
        const uint8_t slot = static_cast<uint8_t>(i - 1);
        if (!Pump(peers,
                  [&] { return peers[i]->Voice->Context.Link.ConferenceSlotByte == slot; })) {
            state.SkipWithError("a member got no slot");
            return;
        }
    }
    PumpFor(peers, std::chrono::milliseconds(2000)); // every stream under way
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = ProcessCpuSeconds();
        const auto t0 = Clock::now();
        PumpFor(peers, std::chrono::milliseconds(3000));
        const double w = std::chrono::duration<double>(Clock::now() - t0).count();
        cpu += ProcessCpuSeconds() - c0;
        wall += w;
        state.SetIterationTime(w);
    }
    state.counters["cpu_per_peer_pct"] = 100.0 * cpu / wall / static_cast<double>(peers.size());
    state.counters["block_ms"] = 480; // quality 1 in a conference
}
BENCHMARK(BM_ConferenceCpu)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
