// Encode and decode of one talk block (1920 samples, 240 ms at 8000 Hz) per
// iteration, the way the voice handlers do it: size the block, code into a
// buffer kept from block to block. "realtime" is seconds of sound coded per
// second of CPU on one core; "allocs" counts heap allocations per block.
// ADPCM/ratio and GSM/ratio: the whole speech sample, ours against spandsp
// and raw libgsm, interleaved (see Compare).

#include "../unit/sound/CodecFixtures.h"
#include "sound/ADPCM.h"
#include "sound/Gsm/GSM.h"
#include "sound/SampleWidth.h"

#include <benchmark/benchmark.h>

#include <spandsp.h>

extern "C" {
#include <gsm.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <vector>

namespace {

// Raised by the replaced operator new at the end of the file. It is atomic because allocations can
// come from more than one thread; relaxed order is enough, since only the count matters and no
// other data depends on it.
std::atomic<long> gAllocations{0};

// Has to stay a multiple of 160 for the GSM frames, 12 of them here, and even for ADPCM, which
// packs two 4-bit codes into a byte.
constexpr size_t SampleCount = 1920;

// Talk blocks cut from the speech sample, 16-bit and 8-bit.
struct Talk {
    Talk() {
        const auto pcm = codec_fixtures::Speech();
        // Takes whole blocks only: 4000 samples would give 2 blocks and leave the last 160 out.
        // The sample must hold at least one block, since the benchmarks step through them modulo
        // their number.
        for (size_t i = 0; i + SampleCount <= pcm.size(); i += SampleCount) {
            Wide.emplace_back(pcm.begin() + i, pcm.begin() + i + SampleCount);
            std::vector<uint8_t> narrow(SampleCount);
            for (size_t j = 0; j < SampleCount; ++j)
                narrow[j] = Sample16To8(pcm[i + j]);
            // Narrow[i] is the same sound as Wide[i] and both lists grow together, so the size of
            // one serves for both.
            Narrow.push_back(std::move(narrow));
        }
    }
    std::vector<std::vector<int16_t>> Wide;
    std::vector<std::vector<uint8_t>> Narrow;
};

const Talk& Blocks() {
    // Built on the first call and shared from then on. The benchmarks fetch it before their timed
    // loops, so cutting the blocks is not measured.
    static const Talk t;
    return t;
}

void Report(benchmark::State& state, long allocations) {
    // The library multiplies the 0.24 s of a block by the iterations and divides by the time
    // spent: 10 microseconds per block shows as 24000.
    state.counters["realtime"] =
        benchmark::Counter(SampleCount / 8000.0, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["allocs"] =
        static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

// Ours, through the codec interface the voice handlers use.
template <class Codec, bool Wide> void OursEncode(benchmark::State& state) {
    Codec codec;
    const auto& t = Blocks();
    size_t n = 0;
    std::vector<int16_t> wide(SampleCount);
    std::vector<uint8_t> narrow(SampleCount);
    // The voice handlers keep their coded buffer from block to block.
    std::vector<uint8_t> coded(SampleCount);
    long allocs = 0;
    for (auto _ : state) {
        // Encode16 may scale its input, so every block starts from a fresh copy,
        // as it would arrive from the sound card.
        if constexpr (Wide)
            std::memcpy(wide.data(), t.Wide[n].data(), SampleCount * 2);
        else
            std::memcpy(narrow.data(), t.Narrow[n].data(), SampleCount);
        const long before = gAllocations.load(std::memory_order_relaxed);
        codec.SetBlockSize(Wide ? SampleCount * 2 : SampleCount, Wide ? 1 : 0);
        if constexpr (Wide)
            codec.Encode16(coded.data(), wide.data());
        else
            codec.Encode8(coded.data(), narrow.data());
        benchmark::DoNotOptimize(coded.data());
        allocs += gAllocations.load(std::memory_order_relaxed) - before;
        n = (n + 1) % t.Wide.size();
    }
    Report(state, allocs);
}

template <class Codec> std::vector<std::vector<uint8_t>> CodedBlocks(bool wide) {
    // One codec codes all the blocks in order, so a decoder that takes them in the same order
    // follows one continuous stream, until it wraps to the first block.
    Codec codec;
    std::vector<std::vector<uint8_t>> out;
    const auto& t = Blocks();
    for (size_t i = 0; i < t.Wide.size(); ++i) {
        // Working copies, since the blocks are shared by all benchmarks and the encoder takes
        // writable input.
        auto w = t.Wide[i];
        auto b = t.Narrow[i];
        codec.SetBlockSize(wide ? SampleCount * 2 : SampleCount, wide ? 1 : 0);
        std::vector<uint8_t> coded(codec.EncodedSize());
        if (wide)
            codec.Encode16(coded.data(), w.data());
        else
            codec.Encode8(coded.data(), b.data());
        out.push_back(std::move(coded));
    }
    return out;
}

template <class Codec, bool Wide> void OursDecode(benchmark::State& state) {
    const auto coded = CodedBlocks<Codec>(Wide);
    Codec codec;
    std::vector<int16_t> wide(SampleCount);
    std::vector<uint8_t> narrow(SampleCount);
    size_t n = 0;
    long allocs = 0;
    for (auto _ : state) {
        const long before = gAllocations.load(std::memory_order_relaxed);
        // The datagram is received straight into the buffer it is decoded from.
        codec.SetBlockSize(Wide ? SampleCount * 2 : SampleCount, Wide ? 1 : 0);
        const auto size = static_cast<uint32_t>(coded[n].size());
        if constexpr (Wide)
            codec.Decode16(wide.data(), coded[n].data(), size);
        else
            codec.Decode8(narrow.data(), coded[n].data(), size);
        benchmark::DoNotOptimize(wide.data());
        benchmark::DoNotOptimize(narrow.data());
        allocs += gAllocations.load(std::memory_order_relaxed) - before;
        n = (n + 1) % coded.size();
    }
    Report(state, allocs);
}

// spandsp's G.726 at 32 kbit/s on the same blocks; 8-bit blocks are widened
// first, as ours are, so both sides do the same work.
template <bool Wide> void SpandspEncode(benchmark::State& state) {
    // At 8000 samples a second, 32 kbit/s is 4 bits a sample, so 1920 samples need the 960 bytes
    // of the coded buffer. The state lives through the whole run and is freed after it.
    g726_state_t* s = g726_init(nullptr, 32000, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
    const auto& t = Blocks();
    std::vector<int16_t> wide(SampleCount);
    std::vector<uint8_t> coded(SampleCount / 2);
    size_t n = 0;
    for (auto _ : state) {
        if constexpr (Wide)
            std::memcpy(wide.data(), t.Wide[n].data(), SampleCount * 2);
        else
            for (size_t i = 0; i < SampleCount; ++i)
                wide[i] = Sample8To16(t.Narrow[n][i]);
        g726_encode(s, coded.data(), wide.data(), static_cast<int>(SampleCount));
        benchmark::DoNotOptimize(coded.data());
        n = (n + 1) % t.Wide.size();
    }
    g726_free(s);
    // A fixed 0, not a measurement: the counter sees operator new, while a C library's malloc
    // calls pass it by.
    Report(state, 0);
}

template <bool Wide> void SpandspDecode(benchmark::State& state) {
    // spandsp decodes what our encoder produced, so both sides work on the same bytes; this needs
    // the two to agree on the code layout, here the right-hand packing.
    const auto coded = CodedBlocks<ADPCM>(Wide);
    g726_state_t* s = g726_init(nullptr, 32000, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
    std::vector<int16_t> wide(SampleCount);
    std::vector<uint8_t> narrow(SampleCount);
    size_t n = 0;
    for (auto _ : state) {
        // The length is in bytes and each byte yields two samples, so 960 bytes fill the 1920
        // entries of wide.
        g726_decode(s, wide.data(), coded[n].data(), static_cast<int>(coded[n].size()));
        // Narrowing is part of the timed work, so an 8-bit run ends with 8-bit samples on both
        // sides.
        if constexpr (!Wide)
            for (size_t i = 0; i < SampleCount; ++i)
                narrow[i] = Sample16To8(wide[i]);
        benchmark::DoNotOptimize(wide.data());
        benchmark::DoNotOptimize(narrow.data());
        n = (n + 1) % coded.size();
    }
    g726_free(s);
    Report(state, 0);
}

// Raw libgsm, frame by frame on the halved (or widened and halved) block.
template <bool Wide> void RawGsmEncode(benchmark::State& state) {
    gsm g = gsm_create();
    const auto& t = Blocks();
    std::vector<gsm_signal> frame(160);
    // A GSM frame turns 160 samples into 33 bytes, so a block of 12 frames takes 396 bytes.
    std::vector<uint8_t> coded(SampleCount / 160 * 33);
    size_t n = 0;
    for (auto _ : state) {
        for (size_t f = 0; f < SampleCount / 160; ++f) {
            // Widening and halving are done inside the timed loop, one frame at a time, so no
            // second block-sized buffer is needed.
            for (size_t i = 0; i < 160; ++i)
                frame[i] = static_cast<gsm_signal>(
                    (Wide ? t.Wide[n][f * 160 + i] : Sample8To16(t.Narrow[n][f * 160 + i])) >> 1);
            gsm_encode(g, frame.data(), coded.data() + f * 33);
        }
        benchmark::DoNotOptimize(coded.data());
        n = (n + 1) % t.Wide.size();
    }
    gsm_destroy(g);
    Report(state, 0);
}

template <bool Wide> void RawGsmDecode(benchmark::State& state) {
    // The loop below steps through each block in 33-byte frames, so it relies on our GSM codec
    // storing them one after another without a header.
    auto coded = CodedBlocks<GSM>(Wide);
    gsm g = gsm_create();
    std::vector<gsm_signal> wide(SampleCount);
    std::vector<uint8_t> narrow(SampleCount);
    size_t n = 0;
    for (auto _ : state) {
        for (size_t f = 0; f < SampleCount / 160; ++f) {
            gsm_decode(g, coded[n].data() + f * 33, wide.data() + f * 160);
            for (size_t i = f * 160; i < f * 160 + 160; ++i) {
                // Halved before the narrowing, so the 8-bit sample comes from the halved value:
                // 1000 becomes 500 and that is what Sample16To8 gets.
                wide[i] = static_cast<gsm_signal>(wide[i] >> 1);
                if constexpr (!Wide)
                    narrow[i] = Sample16To8(wide[i]);
            }
        }
        benchmark::DoNotOptimize(wide.data());
        benchmark::DoNotOptimize(narrow.data());
        n = (n + 1) % coded.size();
    }
    gsm_destroy(g);
    Report(state, 0);
}

// One side's pass over the whole speech sample, block by block.
using TPass = std::function<void()>;

// Ours against the outside library on the same blocks, the way an outside
// harness compares two libraries: both in this process, built with the
// same flags, 45 repetitions interleaved (which side goes first alternates)
// so that both see the same machine, and each side's fastest and median
// repetition printed. "ratio" is how many times faster ours is, by the
// fastest repetitions; "ratio_median" the same by the medians. The work is
// the same on both sides: the same copies in and out, no allocation.
void Compare(benchmark::State& state, const TPass& ours, const TPass& theirs) {
    constexpr int Repetitions = 45;
    std::vector<double> oursUs, theirsUs;
    const auto timed = [](std::vector<double>& into, const TPass& pass) {
        const auto start = std::chrono::steady_clock::now();
        pass();
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        into.push_back(took.count());
    };
    for (auto _ : state) {
        for (int r = 0; r < Repetitions; ++r) {
            if (r % 2) {
                timed(theirsUs, theirs);
                timed(oursUs, ours);
            } else {
                timed(oursUs, ours);
                timed(theirsUs, theirs);
            }
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    const double oursBest = *std::min_element(oursUs.begin(), oursUs.end());
    const double theirsBest = *std::min_element(theirsUs.begin(), theirsUs.end());
    state.counters["ours_us"] = oursBest;
    state.counters["ours_median_us"] = median(oursUs);
    state.counters["theirs_us"] = theirsBest;
    state.counters["theirs_median_us"] = median(theirsUs);
    state.counters["ratio"] = theirsBest / oursBest;
    state.counters["ratio_median"] = median(theirsUs) / median(oursUs);
}

// Our side of a comparison: a fresh coder through the whole sample, into
// the same buffers the other side uses.
struct TScratch {
    std::vector<int16_t> Wide = std::vector<int16_t>(SampleCount);
    std::vector<uint8_t> Narrow = std::vector<uint8_t>(SampleCount);
    std::vector<uint8_t> Out = std::vector<uint8_t>(SampleCount); // room for either coding
    // What a block was coded into counts as used.
    void Touch() {
        benchmark::DoNotOptimize(Out.data());
        benchmark::DoNotOptimize(Wide.data());
        benchmark::DoNotOptimize(Narrow.data());
    }
};

template <class Codec, bool Wide, bool Encoding>
void OursPass(const std::vector<std::vector<uint8_t>>& coded, TScratch& x) {
    const auto& t = Blocks();
    Codec codec;
    codec.SetBlockSize(Wide ? SampleCount * 2 : SampleCount, Wide ? 1 : 0);
    for (size_t n = 0; n < t.Wide.size(); ++n) {
        if constexpr (Encoding && Wide) {
            std::memcpy(x.Wide.data(), t.Wide[n].data(), SampleCount * 2);
            codec.Encode16(x.Out.data(), x.Wide.data());
        } else if constexpr (Encoding) {
            std::memcpy(x.Narrow.data(), t.Narrow[n].data(), SampleCount);
            codec.Encode8(x.Out.data(), x.Narrow.data());
        } else if constexpr (Wide) {
            codec.Decode16(x.Wide.data(), coded[n].data(), static_cast<uint32_t>(coded[n].size()));
        } else {
            codec.Decode8(x.Narrow.data(), coded[n].data(), static_cast<uint32_t>(coded[n].size()));
        }
        x.Touch();
    }
}

// G.721: ours against spandsp's G.726 at 32 kbit/s. 8-bit blocks are
// widened (or narrowed) by spandsp's side as ours does inside the codec.
template <bool Wide, bool Encoding> void AdpcmAgainstSpandsp(benchmark::State& state) {
    const auto& t = Blocks();
    const auto coded = CodedBlocks<ADPCM>(Wide);
    TScratch x;
    std::vector<int16_t>& wide = x.Wide;
    std::vector<uint8_t>& narrow = x.Narrow;
    std::vector<uint8_t>& out = x.Out;
    const auto ours = [&] { OursPass<ADPCM, Wide, Encoding>(coded, x); };
    const auto theirs = [&] {
        g726_state_t* g = g726_init(nullptr, 32000, G726_ENCODING_LINEAR, G726_PACKING_RIGHT);
        for (size_t n = 0; n < t.Wide.size(); ++n) {
            if constexpr (Encoding) {
                for (size_t i = 0; i < SampleCount; ++i)
                    wide[i] = Wide ? t.Wide[n][i] : Sample8To16(t.Narrow[n][i]);
                g726_encode(g, out.data(), wide.data(), static_cast<int>(SampleCount));
            } else {
                g726_decode(g, wide.data(), coded[n].data(), static_cast<int>(coded[n].size()));
                if constexpr (!Wide)
                    for (size_t i = 0; i < SampleCount; ++i)
                        narrow[i] = Sample16To8(wide[i]);
            }
            x.Touch();
        }
        g726_free(g);
    };
    Compare(state, ours, theirs);
}

// GSM: our wrapper against raw libgsm, frame by frame on the halved (or
// widened and halved) block; our decoder halves its output as well.
template <bool Wide, bool Encoding> void GsmAgainstLibgsm(benchmark::State& state) {
    const auto& t = Blocks();
    const auto coded = CodedBlocks<GSM>(Wide);
    TScratch x;
    std::vector<int16_t>& wide = x.Wide;
    std::vector<uint8_t>& narrow = x.Narrow;
    std::vector<uint8_t>& out = x.Out;
    std::vector<gsm_signal> frame(160);
    const auto ours = [&] { OursPass<GSM, Wide, Encoding>(coded, x); };
    const auto theirs = [&] {
        gsm g = gsm_create();
        for (size_t n = 0; n < t.Wide.size(); ++n) {
            for (size_t f = 0; f < SampleCount / 160; ++f) {
                if constexpr (Encoding) {
                    if constexpr (Wide)
                        std::memcpy(wide.data() + f * 160, t.Wide[n].data() + f * 160, 320);
                    for (size_t i = 0; i < 160; ++i)
                        frame[i] = static_cast<gsm_signal>(
                            (Wide ? wide[f * 160 + i] : Sample8To16(t.Narrow[n][f * 160 + i])) >>
                            1);
                    gsm_encode(g, frame.data(), out.data() + f * 33);
                } else {
                    gsm_decode(g, const_cast<uint8_t*>(coded[n].data()) + f * 33,
                               wide.data() + f * 160);
                    for (size_t i = f * 160; i < f * 160 + 160; ++i) {
                        wide[i] = static_cast<int16_t>(wide[i] >> 1);
                        if constexpr (!Wide)
                            narrow[i] = Sample16To8(wide[i]);
                    }
                }
            }
            x.Touch();
        }
        gsm_destroy(g);
    };
    Compare(state, ours, theirs);
}

} // namespace

// Counts every allocation of the process; the pairs below only forward to
// malloc and free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t size) {
    // The default array form of new calls this one, so arrays are counted too. Nothing in here may
    // allocate with new, or it would call itself.
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a failure, so an empty request asks for one
    // byte.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the operator above came from malloc, so it has to go back through free; the two must
// be changed together.
void operator delete(void* p) noexcept {
    std::free(p);
}
// The compiler may call this form when it knows the object's size; free does not need it.
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}

BENCHMARK(OursEncode<ADPCM, true>)->Name("ADPCM/encode16/ours");
BENCHMARK(SpandspEncode<true>)->Name("ADPCM/encode16/spandsp");
BENCHMARK(OursEncode<ADPCM, false>)->Name("ADPCM/encode8/ours");
BENCHMARK(SpandspEncode<false>)->Name("ADPCM/encode8/spandsp");
BENCHMARK(OursDecode<ADPCM, true>)->Name("ADPCM/decode16/ours");
BENCHMARK(SpandspDecode<true>)->Name("ADPCM/decode16/spandsp");
BENCHMARK(OursDecode<ADPCM, false>)->Name("ADPCM/decode8/ours");
BENCHMARK(SpandspDecode<false>)->Name("ADPCM/decode8/spandsp");
BENCHMARK(AdpcmAgainstSpandsp<true, true>)->Name("ADPCM/ratio/encode16")->Iterations(1);
BENCHMARK(AdpcmAgainstSpandsp<false, true>)->Name("ADPCM/ratio/encode8")->Iterations(1);
BENCHMARK(AdpcmAgainstSpandsp<true, false>)->Name("ADPCM/ratio/decode16")->Iterations(1);
BENCHMARK(AdpcmAgainstSpandsp<false, false>)->Name("ADPCM/ratio/decode8")->Iterations(1);
BENCHMARK(OursEncode<GSM, true>)->Name("GSM/encode16/ours");
BENCHMARK(RawGsmEncode<true>)->Name("GSM/encode16/libgsm");
BENCHMARK(OursEncode<GSM, false>)->Name("GSM/encode8/ours");
BENCHMARK(RawGsmEncode<false>)->Name("GSM/encode8/libgsm");
BENCHMARK(OursDecode<GSM, true>)->Name("GSM/decode16/ours");
BENCHMARK(RawGsmDecode<true>)->Name("GSM/decode16/libgsm");
BENCHMARK(OursDecode<GSM, false>)->Name("GSM/decode8/ours");
BENCHMARK(RawGsmDecode<false>)->Name("GSM/decode8/libgsm");
BENCHMARK(GsmAgainstLibgsm<true, true>)->Name("GSM/ratio/encode16")->Iterations(1);
BENCHMARK(GsmAgainstLibgsm<false, true>)->Name("GSM/ratio/encode8")->Iterations(1);
BENCHMARK(GsmAgainstLibgsm<true, false>)->Name("GSM/ratio/decode16")->Iterations(1);
BENCHMARK(GsmAgainstLibgsm<false, false>)->Name("GSM/ratio/decode8")->Iterations(1);

BENCHMARK_MAIN();
