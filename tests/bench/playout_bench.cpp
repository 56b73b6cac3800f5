// What concealing a lost talk block (240 ms) costs: speech-like audio is
// received, then a block is concealed after it, the worst a lossy link can
// ask (every other block lost, each one a new gap whose pitch and noise
// envelope are fitted afresh).
//  - "core_pct": the percentage of one core that concealing takes, CPU per
//    concealed block over the block period.
//  - Args: rate in Hz, channels.
#include "sound/TLossConcealer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr int kBlockMs = 240;

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A voiced sound: a 120 Hz pulse train through a resonance, and a little
// noise, so the pitch search and the fit see what they see in a call.
std::vector<int16_t> Voiced(uint32_t rate, uint16_t channels, size_t frames) {
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 200);
    const double r = 0.97, a1 = 2 * r * std::cos(2 * M_PI * 700 / rate), a2 = -r * r;
    std::vector<int16_t> x(frames * channels);
    double y1 = 0, y2 = 0;
    const size_t period = rate / 120;
    for (size_t i = 0; i < frames; ++i) {
        const double y = (i % period == 0 ? 3000.0 : 0.0) + a1 * y1 + a2 * y2;
        y2 = y1;
        y1 = y;
        for (uint16_t c = 0; c < channels; ++c)
            x[i * channels + c] =
                static_cast<int16_t>(std::clamp(y + noise(rng), -32000.0, 32000.0));
    }
    return x;
}

void BM_Concealment(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const auto channels = static_cast<uint16_t>(state.range(1));
    const size_t frames = rate * kBlockMs / 1000;
    const std::vector<int16_t> heard = Voiced(rate, channels, frames);
    TLossConcealer concealer;
    concealer.Configure(rate, channels);
    std::vector<int16_t> block(heard.size()), lost(heard.size());
    double cpu = 0;
    for (auto _ : state) {
        block = heard;
        concealer.Receive(block.data(), frames);
        const double t0 = ThreadCpu();
        concealer.Conceal(lost.data(), frames);
        cpu += ThreadCpu() - t0;
        benchmark::DoNotOptimize(lost.data());
    }
    const double period = kBlockMs / 1000.0 * std::max<double>(1, state.iterations());
    state.counters["core_pct"] = cpu / period * 100;
}

} // namespace

BENCHMARK(BM_Concealment)
    ->ArgNames({"rate", "channels"})
    ->Args({8000, 1})
    ->Args({16000, 1})
    ->Args({44100, 2});

BENCHMARK_MAIN();
