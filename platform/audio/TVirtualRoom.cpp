/*
 * Mixes what is played into a ring of mono samples at 48000 per second, and adds a delayed, scaled
 * read of that ring plus looping noise to captured blocks. Played and Heard both turn a block's
 * start time into ring indices, so the two sides meet only through the clock and the ring, which
 * they share under the lock. Load has to run before NoiseFor, since without a loaded clip the
 * noise comes out empty. The place in the noise is kept in the caller's TNoise, not in the room.
 */
#include "platform/audio/TVirtualRoom.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Longer echoes than this would outrun what the room remembers.
constexpr uint32_t MaxEchoDelayMs = 3000;

// Eight-bit samples are unsigned around 128, so 192 gives 0.5; every other width is read as signed
// little-endian 16-bit, so -32768 gives -1.
float SampleAt(const uint8_t* p, uint16_t bits) {
    if (bits == 8)
        return (static_cast<int>(p[0]) - 128) / 128.0f;
    return static_cast<int16_t>(p[0] | (p[1] << 8)) / 32768.0f;
}

// The clamp comes after rounding because full scale does not fit: 1.0 becomes 32768 in 16 bits,
// which would wrap to the loudest negative value, and is held at 32767.
void PutSample(uint8_t* p, uint16_t bits, float v) {
    if (bits == 8) {
        p[0] = static_cast<uint8_t>(std::clamp(std::lround(v * 128.0f) + 128, 0L, 255L));
        return;
    }
    const long s = std::clamp(std::lround(v * 32768.0f), -32768L, 32767L);
    p[0] = static_cast<uint8_t>(s & 0xFF);
    p[1] = static_cast<uint8_t>((s >> 8) & 0xFF);
}

// "A:B" split at the last colon (a file name may hold colons of its own).
bool SplitLast(const std::string& value, std::string& head, std::string& tail) {
    const size_t colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == value.size())
        return false;
    head = value.substr(0, colon);
    tail = value.substr(colon + 1);
    return true;
}

// An empty text would pass as 0 here, so the callers rely on SplitLast having refused empty
// halves.
bool Number(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

} // namespace

TVirtualRoom::TVirtualRoom(const TVirtualRoomConfig& config)
    : Config(config),
      EchoGain(config.Echo ? static_cast<float>(std::pow(10.0, config.EchoGainDb / 20.0)) : 0.0f),
      Epoch(Clock::now()), Ring(Span, 0.0f) {}

bool TVirtualRoom::Load() {
    return Config.NoisePath.empty() || NoiseClip.Load(Config.NoisePath);
}

// Rounds down instead of towards zero, because moments before the epoch occur once Heard subtracts
// the delay: 10 microseconds early is -0.48 samples and must become -1, not share index 0 with the
// first real sample.
int64_t TVirtualRoom::IndexAt(Clock::time_point t) const {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t - Epoch).count();
    return static_cast<int64_t>(std::floor(static_cast<double>(ns) * Rate / 1e9));
}

// Caller holds the lock. Cells that come into use are zeroed first, since they still hold sound
// from one Span earlier and Played adds to them. After a long pause at most Span cells are
// cleared, so no cell is visited twice.
void TVirtualRoom::Advance(int64_t end) {
    if (end <= Written)
        return;
    for (int64_t i = std::max(Written, end - static_cast<int64_t>(Span)); i < end; ++i)
        Ring[static_cast<size_t>(i % static_cast<int64_t>(Span))] = 0.0f;
    Written = end;
}

// Caller holds the lock. An index before the epoch, not yet played or already overwritten reads as
// silence.
float TVirtualRoom::At(int64_t index) const {
    if (index < 0 || index >= Written || index < Written - static_cast<int64_t>(Span))
        return 0.0f;
    return Ring[static_cast<size_t>(index % static_cast<int64_t>(Span))];
}

void TVirtualRoom::Played(Clock::time_point start, const TWaveFormat& f, const uint8_t* data,
                          size_t length) {
    if (!Config.Echo || f.BlockAlign == 0 || f.SamplesPerSec == 0)
        return;
    const size_t frames = length / f.BlockAlign;
    const size_t width = f.BitsPerSample / 8;
    const int64_t first = IndexAt(start);
    const double step = static_cast<double>(Rate) / f.SamplesPerSec;
    std::lock_guard g(Lock);
    // Extends the ring to the end of this block before adding. If another speaker has already
    // taken it that far, nothing is cleared and the two blocks sum.
    Advance(first + static_cast<int64_t>(std::llround(frames * step)));
    for (size_t i = 0; i < frames; ++i) {
        float mono = 0;
        for (uint16_t c = 0; c < f.Channels; ++c)
            mono += SampleAt(data + i * f.BlockAlign + c * width, f.BitsPerSample);
        mono /= f.Channels;
        // Each frame holds the room for its own stretch of time.
        const int64_t from = first + static_cast<int64_t>(std::llround(i * step));
        // Both edges are rounded from the block start, so neighbouring frames share an edge
        // without gap or overlap. At 8000 Hz the step is 6 and each frame fills six cells; at
        // 96000 it is 0.5 and every other frame fills none.
        const int64_t to = first + static_cast<int64_t>(std::llround((i + 1) * step));
        for (int64_t k = std::max(from, Written - static_cast<int64_t>(Span)); k < to; ++k)
            if (k >= 0)
                Ring[static_cast<size_t>(k % static_cast<int64_t>(Span))] += mono;
    }
}

// Scales the clip so that its RMS meets the configured level: a clip at RMS 0.1 with a level of
// -40 dB (0.01) is multiplied by 0.1.
TVirtualRoom::TNoise TVirtualRoom::NoiseFor(const TWaveFormat& f) const {
    TNoise noise;
    if (NoiseClip.Data.empty() || f.BlockAlign == 0)
        return noise;
    const TPcmClip clip = NoiseClip.ConvertedTo(f);
    const size_t width = f.BitsPerSample / 8;
    double power = 0;
    for (size_t at = 0; at + width <= clip.Data.size(); at += width) {
        noise.Samples.push_back(SampleAt(clip.Data.data() + at, f.BitsPerSample));
        power += static_cast<double>(noise.Samples.back()) * noise.Samples.back();
    }
    // A silent clip has RMS 0 and cannot be scaled; with no samples, Heard skips the noise.
    if (noise.Samples.empty() || power <= 0) {
        noise.Samples.clear();
        return noise;
    }
    const double rms = std::sqrt(power / noise.Samples.size());
    const float scale = static_cast<float>(std::pow(10.0, Config.NoiseLevelDb / 20.0) / rms);
    for (float& s : noise.Samples)
        s *= scale;
    return noise;
}

void TVirtualRoom::Heard(Clock::time_point start, const TWaveFormat& f, uint8_t* data,
                         size_t length, TNoise& noise) {
    if (f.BlockAlign == 0 || f.SamplesPerSec == 0)
        return;
    const size_t frames = length / f.BlockAlign;
    const size_t width = f.BitsPerSample / 8;
    const double step = static_cast<double>(Rate) / f.SamplesPerSec;
    // What is heard now was played one delay ago: 250 ms puts the first index 12000 samples back.
    const int64_t first = IndexAt(start - std::chrono::milliseconds(Config.EchoDelayMs));
    std::vector<float> echo(frames, 0.0f);
    if (Config.Echo) {
        std::lock_guard g(Lock);
        for (size_t j = 0; j < frames; ++j) {
            // A microphone sample hears the room over its own stretch of time.
            const int64_t from = first + std::llround(j * step);
            // Above 48000 Hz the rounded edges can coincide, so at least one room sample is taken,
            // which also keeps the average below from dividing by zero.
            const int64_t to = std::max<int64_t>(from + 1, first + std::llround((j + 1) * step));
            float sum = 0;
            for (int64_t k = from; k < to; ++k)
                sum += At(k);
            echo[j] = EchoGain * sum / static_cast<float>(to - from);
        }
    }
    // Runs outside the lock, as it touches only the caller's block and noise. Position moves on by
    // one per channel sample and survives the call, so the next block continues the noise where
    // this one stopped.
    for (size_t j = 0; j < frames; ++j) {
        for (uint16_t c = 0; c < f.Channels; ++c) {
            uint8_t* p = data + j * f.BlockAlign + c * width;
            float v = SampleAt(p, f.BitsPerSample) + echo[j];
            if (!noise.Samples.empty()) {
                v += noise.Samples[noise.Position];
                noise.Position = (noise.Position + 1) % noise.Samples.size();
            }
            PutSample(p, f.BitsPerSample, v);
        }
    }
}

bool TVirtualRoom::ParseEcho(const std::string& value, TVirtualRoomConfig& config) {
    std::string delay, gain;
    double ms = 0, db = 0;
    if (!SplitLast(value, delay, gain) || !Number(delay, ms) || !Number(gain, db) || ms < 0 ||
        ms > MaxEchoDelayMs)
        return false;
    // Written only after every check has passed, so a refused value leaves the configuration as it
    // was.
    config.Echo = true;
    config.EchoDelayMs = static_cast<uint32_t>(std::lround(ms));
    config.EchoGainDb = db;
    return true;
}

bool TVirtualRoom::ParseNoise(const std::string& value, TVirtualRoomConfig& config) {
    std::string path, level;
    double db = 0;
    if (!SplitLast(value, path, level) || !Number(level, db))
        return false;
    config.NoisePath = path;
    config.NoiseLevelDb = db;
    return true;
}
