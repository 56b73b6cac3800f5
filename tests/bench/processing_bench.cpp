// The microphone's clean-ups of one call, per talk block (240 ms): the far
// end's block as it is played (the echo reference) and the near end's block
// as it is captured, with echo cancellation, noise suppression and automatic
// gain on, then the codec both ways, as a call runs them.
//  - "core_pct": the percentage of one core the chain takes (CPU per block
//    over the block period); "processing_pct": the clean-ups alone.
//  - Args: rate in Hz, 8 or 16 bits, codec (0 PCM, 1 GSM, 2 ADPCM).
#include "sound/QualityFlags.h"
#include "sound/TCodecTable.h"
#include "sound/TVoiceProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kBlockMs = 240;

double ThreadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Two speech-like voices (tones gliding under a syllable envelope, and
// noise), the near one with the far one's echo 60 ms later at -6 dB and a
// steady fan under it, so every stage has work to do.
struct TCall {
    std::vector<int16_t> Far, Near;
};

TCall MakeCall(uint32_t rate, size_t blocks) {
    const size_t n = rate * kBlockMs / 1000 * blocks;
    TCall c{std::vector<int16_t>(n), std::vector<int16_t>(n)};
    std::mt19937 gen(16);
    std::normal_distribution<double> noise(0, 1);
    std::vector<double> far(n);
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double syllable = std::max(0.0, std::sin(2 * M_PI * 3.1 * t));
        far[i] = syllable * (6000 * std::sin(2 * M_PI * (180 + 40 * std::sin(t)) * t) +
                             2000 * std::sin(2 * M_PI * 1230 * t) + 800 * noise(gen));
    }
    const size_t delay = rate * 60 / 1000;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / rate;
        const double own =
            std::max(0.0, std::sin(2 * M_PI * 2.3 * t + 1.5)) * 5000 * std::sin(2 * M_PI * 240 * t);
        const double echo = i >= delay ? far[i - delay] / 2 : 0;
        c.Far[i] = static_cast<int16_t>(std::clamp(far[i], -32000.0, 32000.0));
        c.Near[i] =
            static_cast<int16_t>(std::clamp(own + echo + 300 * noise(gen), -32000.0, 32000.0));
    }
    return c;
}

std::vector<uint8_t> Bytes(const std::vector<int16_t>& x, size_t from, size_t count, bool wide) {
    std::vector<uint8_t> b;
    for (size_t i = from; i < from + count; ++i) {
        if (wide) {
            b.push_back(static_cast<uint8_t>(x[i] & 0xFF));
            b.push_back(static_cast<uint8_t>((x[i] >> 8) & 0xFF));
        } else {
            b.push_back(static_cast<uint8_t>((x[i] >> 8) + 128));
        }
    }
    return b;
}

void BM_CallProcessing(benchmark::State& state) {
    const uint32_t rate = static_cast<uint32_t>(state.range(0));
    const bool wide = state.range(1) == 16;
    const auto kind = static_cast<TCodecKind>(state.range(2));
    const size_t samples = rate * kBlockMs / 1000;
    constexpr size_t kBlocks = 40; // ten seconds of call, looped
    const TCall call = MakeCall(rate, kBlocks);
    std::vector<std::vector<uint8_t>> far, near;
    for (size_t b = 0; b < kBlocks; ++b) {
        far.push_back(Bytes(call.Far, b * samples, samples, wide));
        near.push_back(Bytes(call.Near, b * samples, samples, wide));
    }
    const uint32_t length = static_cast<uint32_t>(far[0].size());

    TVoiceProcessor processor;
    if (!processor.Start(rate, 1, wide ? 16 : 8, kBlockMs, {})) {
        state.SkipWithError("the module does not take this rate");
        return;
    }
    TVoiceProcessor::Clock::time_point now{};
    processor.SetClock([&now] { return now; });
    auto encoder = CreateCodec(kind);
    auto decoder = CreateCodec(kind);
    std::vector<uint8_t> block(length), played(length), coded;
    double cpu = 0, processing = 0;
    size_t b = 0;
    for (auto _ : state) {
        block = near[b % kBlocks];
        played = far[b % kBlocks];
        const double t0 = ThreadCpu();
        processor.Played(played.data(), length);
        now += std::chrono::milliseconds(kBlockMs);
        processor.Captured(block.data(), length);
        const double t1 = ThreadCpu();
        if (encoder) {
            encoder->SetBlockSize(length, wide ? 1 : 0);
            decoder->SetBlockSize(length, wide ? 1 : 0);
            coded.resize(encoder->EncodedSize());
            if (wide) {
                encoder->Encode16(coded.data(), reinterpret_cast<int16_t*>(block.data()));
                decoder->Decode16(reinterpret_cast<int16_t*>(played.data()), coded.data(),
                                  static_cast<uint32_t>(coded.size()));
            } else {
                encoder->Encode8(coded.data(), block.data());
                decoder->Decode8(played.data(), coded.data(), static_cast<uint32_t>(coded.size()));
            }
        }
        const double t2 = ThreadCpu();
        processing += t1 - t0;
        cpu += t2 - t0;
        benchmark::DoNotOptimize(played.data());
        ++b;
    }
    const double period = kBlockMs / 1000.0 * std::max<double>(1, state.iterations());
    state.counters["core_pct"] = cpu / period * 100;
    state.counters["processing_pct"] = processing / period * 100;
}

} // namespace

BENCHMARK(BM_CallProcessing)
    ->ArgNames({"rate", "bits", "codec"})
    ->Args({8000, 8, 0})
    ->Args({8000, 8, 1})
    ->Args({8000, 16, 2})
    ->Args({16000, 16, 0})
    ->Args({32000, 16, 0})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
