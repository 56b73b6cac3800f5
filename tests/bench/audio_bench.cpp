// One talk stream through the voice streams over real loopback sockets.
//  - Capture/Play: CPU per block of one direction; "core_pct" is the
//    percentage of one core the direction takes (CPU per block / period).
//  - AddedDelay: the engine's own delay from a block being full (the device
//    hands it over) to its datagram having left (sendto returned), through
//    the capture loop, the pause event, the codec and the socket.
#include "comm/voice/TEndpointSocket.h"
#include "net/TUDPServer.h"
#include "platform/audio/TAudioDevice.h"
#include "sound/ApplyQuality.h"
#include "sound/TSound.h"

#include <arpa/inet.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// A call with 127.0.0.1 on `endpoint`, the noise gate at its default.
struct Talk {
    Talk(TSound& sound, TUDPServer& endpoint)
        : Sound(sound), Socket([&endpoint] { return &endpoint; }) {
        in_addr a{};
        inet_pton(AF_INET, "127.0.0.1", &a);
        Route.Partner = a.s_addr;
        Sound.VoiceOutput().GateThreshold = [] { return uint8_t{3}; };
        Sound.VoiceInput().Connect(&Socket, Route);
    }
    TSound::FillCallback Play() { return Sound.VoicePlayback(Socket, Route, true); }
    TSound& Sound;
    TEndpointSocket Socket;
    TVoiceRoute Route;
};

// Speech-like input: a few tones and a little noise, 8- or 16-bit.
std::vector<uint8_t> Voice(size_t bytes, bool wide, uint32_t seed) {
    std::vector<uint8_t> b(bytes);
    // Counts samples, not bytes: a 16-bit block of 3840 bytes takes 1920 rounds, each writing two
    // bytes.
    for (size_t i = 0; i < (wide ? bytes / 2 : bytes); ++i) {
        // Unsigned arithmetic wraps at 32 bits, so a given seed leads to the same sequence in each
        // run.
        seed = seed * 1664525 + 1013904223;
        // Time in seconds at 8000 samples a second, starting again at 0 after each second; 220 and
        // 710 Hz both complete whole cycles by then, so the tones join up.
        const double t = (i % 8000) / 8000.0;
        const double v = 0.3 * __builtin_sin(2 * 3.14159 * 220 * t) +
                         0.2 * __builtin_sin(2 * 3.14159 * 710 * t) + ((seed >> 24) - 128) / 2048.0;
        if (wide) {
            const int16_t s = static_cast<int16_t>(v * 20000);
            // Low byte first: 0x1234 is stored as 0x34, 0x12.
            b[2 * i] = static_cast<uint8_t>(s & 0xFF);
            b[2 * i + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
        } else {
            b[i] = static_cast<uint8_t>(128 + v * 100);
        }
    }
    return b;
}

double ThreadCpu() {
    timespec t{};
    // Counts only the CPU time of the calling thread, so waiting in a socket call adds nothing,
    // and neither does work done on other threads.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// cpu: seconds of this thread's CPU spent in the measured handler calls.
void SetCounters(benchmark::State& state, const TSound& sound, double cpu) {
    const double period = double(sound.BlockSize()) / sound.PlayFormat().AvgBytesPerSec;
    state.counters["core_pct"] = cpu / std::max<double>(1, state.iterations()) / period * 100;
    state.counters["block_ms"] = period * 1000;
}

void Capture(benchmark::State& state) {
    TSound sound;
    ApplyQuality(static_cast<uint8_t>(state.range(0)), TStreamRole::Talk, sound);
    TUDPServer sink("127.0.0.1", "0"), endpoint("127.0.0.1", "0");
    endpoint.Service = std::to_string(sink.LocalPort());
    Talk talk(sound, endpoint);
    const std::vector<uint8_t> voice = Voice(sound.BlockSize(), sound.Is16Bit(), 1);
    std::vector<uint8_t> block(sound.BlockSize()), drain(sound.BlockSize());
    double cpu = 0;
    for (auto _ : state) {
        std::memcpy(block.data(), voice.data(), block.size()); // what the device delivers
        const double before = ThreadCpu();
        sound.VoiceInput().Send(block.data(), sound.BlockSize());
        cpu += ThreadCpu() - before;
        state.PauseTiming();
        sink.ReceiveRaw(nullptr, drain.data(), drain.size());
        state.ResumeTiming();
    }
    SetCounters(state, sound, cpu);
}

void Play(benchmark::State& state) {
    const uint8_t quality = static_cast<uint8_t>(state.range(0));
    TSound sender, sound;
    ApplyQuality(quality, TStreamRole::Talk, sender);
    ApplyQuality(quality, TStreamRole::Talk, sound);
    TUDPServer endpoint("127.0.0.1", "0"), peer("127.0.0.1", "0");
    peer.Service = std::to_string(endpoint.LocalPort());
    Talk encode(sender, peer), talk(sound, endpoint);
    const std::vector<uint8_t> voice = Voice(sound.BlockSize(), sound.Is16Bit(), 2);
    // The playout of one stream: receive, decode, queue and hand over.
    TSound::FillCallback fill = talk.Play();
    std::vector<uint8_t> block(2 * sound.BlockSize()), in(sound.BlockSize());
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(in.data(), voice.data(), in.size());
        sender.VoiceInput().Send(in.data(), sound.BlockSize());
        state.ResumeTiming();
        const double before = ThreadCpu();
        fill(block.data(), static_cast<uint32_t>(block.size()));
        cpu += ThreadCpu() - before;
        benchmark::DoNotOptimize(block.data());
    }
    SetCounters(state, sound, cpu);
}

// A capture device that has a full block whenever asked, and notes when it
// handed the block over.
class ReadyInput : public TAudioInputStream {
public:
    explicit ReadyInput(std::chrono::steady_clock::time_point* handed) : Handed(handed) {}
    int Read(uint8_t* data, size_t length, uint32_t) override {
        // The time is taken after the fill, so preparing the block does not count as delay.
        std::memset(data, 130, length);
        *Handed = std::chrono::steady_clock::now();
        // Reports a full read at once, so the capture loop has no device to wait for.
        return static_cast<int>(length);
    }
    std::chrono::steady_clock::time_point* Handed;
};

// An input-only backend. The streams it opens write their times into its Handed field, so the card
// must outlive them.
class ReadyCard : public TAudioBackend {
public:
    std::vector<std::string> OutputDeviceNames() override { return {}; }
    std::vector<std::string> InputDeviceNames() override { return {"ready"}; }
    int OpenOutput(unsigned, const TWaveFormat&, size_t,
                   std::unique_ptr<TAudioOutputStream>&) override {
        return AudioBadDeviceId;
    }
    int OpenInput(unsigned, const TWaveFormat&, size_t,
                  std::unique_ptr<TAudioInputStream>& out) override {
        out = std::make_unique<ReadyInput>(&Handed);
        return AudioOk;
    }
    bool SupportsOutputFormat(const TWaveFormat&) override { return true; }
    TAudioMixer* Mixer() override { return nullptr; }
    // Overwritten at each read, so it belongs to the latest block and must be used before the next
    // one is read.
    std::chrono::steady_clock::time_point Handed;
};

void AddedDelay(benchmark::State& state) {
    TSound sound;
    ApplyQuality(static_cast<uint8_t>(state.range(0)), TStreamRole::Talk, sound);
    ReadyCard card;
    sound.BaseSound().SetBackend(&card);
    TUDPServer sink("127.0.0.1", "0"), endpoint("127.0.0.1", "0");
    endpoint.Service = std::to_string(sink.LocalPort());
    Talk talk(sound, endpoint);
    std::vector<uint8_t> drain(sound.BlockSize());
    constexpr int BlockCount = 64;
    for (auto _ : state) {
        int n = 0;
        double total = 0;
        sound.BaseSound().CaptureLoop(0, sound.CaptureFormat(), [&](uint8_t* b, uint32_t len) {
            sound.VoiceInput().Send(b, len);
            total += std::chrono::duration<double>(std::chrono::steady_clock::now() - card.Handed)
                         .count();
            sink.ReceiveRaw(nullptr, drain.data(), drain.size());
            if (++n == BlockCount)
                sound.BaseSound().CaptureStop = true;
        });
        state.SetIterationTime(total / BlockCount);
    }
}

// Each value becomes a run of its own and is narrowed to uint8_t by the benchmarks, so it must fit
// in one byte.
const std::vector<int64_t> TalkQualities = {1, 0x41, 0x81, 0x09, 0x89};

} // namespace

BENCHMARK(Capture)->ArgsProduct({TalkQualities})->ArgName("quality");
BENCHMARK(Play)->ArgsProduct({TalkQualities})->ArgName("quality");
// Manual time makes the library report the value from SetIterationTime; its own clock would cover
// all 64 blocks and the draining too.
BENCHMARK(AddedDelay)
    ->ArgsProduct({TalkQualities})
    ->ArgName("quality")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
