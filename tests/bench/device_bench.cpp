// What each sound backend adds to the mouth-to-ear delay, on a sound server
// the benchmark starts (PulseAudio, and PipeWire): one stream plays into
// the default sink, another records that sink's monitor, and a click
// written after a stretch of silence is looked for in the recording. The
// round trip is one speaker and one microphone of a call. The writer
// writes a piece whenever the backend says one is free: with 20 ms pieces
// what the figures add to 20 to 40 ms is the backend's and the server's
// own; with 240 ms pieces (a talk block) they show how deep each backend
// lets a writer that does not pace itself fill the device.
//
//   BM_DeviceRoundTrip/native/pipewire/piece_ms
//       native: 0 ALSA (through the server's plugin), 1 the PulseAudio
//       backend; pipewire: 0 PulseAudio, 1 PipeWire
#include "../unit/audio/TPulseServer.h"
#include "platform/audio/TAudioBackendRegistry.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t Rate = 8000;

// Seconds from writing the click to reading it back, or -1. The click
// starts a piece of `piece` frames.
double RoundTrip(TAudioBackend& backend, size_t piece) {
    const TWaveFormat f = TWaveFormat::Pcm(Rate, 8, 1);
    std::unique_ptr<TAudioOutputStream> out;
    std::unique_ptr<TAudioInputStream> in;
    const size_t Piece = piece;
    if (backend.OpenInput(0, f, Rate / 50, in) != AudioOk ||
        backend.OpenOutput(0, f, Piece, out) != AudioOk)
        return -1;
    std::atomic<bool> clicked{false}, stop{false};
    std::atomic<int64_t> clickAt{0};
    std::thread player([&] {
        std::vector<uint8_t> quiet(Piece, 128), click(Piece, 128);
        // 5 ms high: low enough in pitch to pass the server's resampling.
        for (size_t i = 0; i < Rate / 200; ++i)
            click[i] = 236;
        for (int k = 0; !stop; ++k) {
            const bool now = k == static_cast<int>(Rate / Piece) + 1; // after a second of silence
            if (now)
                clickAt = std::chrono::steady_clock::now().time_since_epoch().count();
            out->Write(now ? click.data() : quiet.data(), Piece);
            if (now)
                clicked = true;
            out->WaitForFreeBlock(1000);
        }
    });
    double seconds = -1;
    std::vector<uint8_t> block(Rate / 50);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seconds < 0 && std::chrono::steady_clock::now() < until) {
        const int got = in->Read(block.data(), block.size(), 1000);
        const auto readAt = std::chrono::steady_clock::now();
        if (got <= 0 || !clicked)
            continue;
        for (int i = 0; i < got; ++i)
            if (block[i] < 64 || block[i] > 192) {
                // The sample was heard (got - i) frames before the read returned.
                const auto heard = readAt - std::chrono::microseconds((got - i) * 1000000 / Rate);
                const auto written = std::chrono::steady_clock::time_point(
                    std::chrono::steady_clock::duration(clickAt.load()));
                seconds = std::chrono::duration<double>(heard - written).count();
                break;
            }
    }
    stop = true;
    player.join();
    return seconds;
}

void BM_DeviceRoundTrip(benchmark::State& state) {
    const char* name = state.range(0) ? "pulse" : "alsa";
    TPulseServer server(state.range(1) ? TPulseServer::TKind::PipeWire
                                       : TPulseServer::TKind::PulseAudio);
    if (!server.Problem().empty()) {
        state.SkipWithError(server.Problem().c_str());
        return;
    }
    // The monitor of the default sink is the microphone here.
    server.Pactl("set-default-source out.monitor");
    TAudioBackendEntry entry;
    if (!TAudioBackendRegistry::Find(name, entry)) {
        state.SkipWithError("backend not built in");
        return;
    }
    double total = 0;
    int n = 0;
    for (auto _ : state) {
        auto backend = entry.Make({});
        const double s =
            backend ? RoundTrip(*backend, static_cast<size_t>(Rate * state.range(2) / 1000)) : -1;
        if (s < 0) {
            state.SkipWithError("the click did not come back");
            return;
        }
        state.SetIterationTime(s);
        total += s;
        ++n;
    }
    state.counters["round_trip_ms"] = 1000.0 * total / n;
}

} // namespace

BENCHMARK(BM_DeviceRoundTrip)
    ->ArgNames({"native", "pipewire", "piece_ms"})
    ->ArgsProduct({{0, 1}, {0, 1}, {20, 240}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
