#include "sound/TLossConcealer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

int16_t Clip(double v) {
    return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

} // namespace

void TLossConcealer::Configure(uint32_t rate, uint16_t channels) {
    SampleRate = std::max<uint32_t>(rate, 1000);
    Channels = std::max<uint16_t>(channels, 1);
    // Voices repeat every 5 to 15 ms (200 down to 66 Hz).
    PitchMin = std::max<size_t>(SampleRate / 200, 2);
    PitchMax = std::max<size_t>(SampleRate * 15 / 1000, PitchMin + 1);
    Window = std::max<size_t>(SampleRate / 100, 4);
    HistoryFrames = 3 * PitchMax + PitchMax / 4 + 1;
    History.assign(HistoryFrames * Channels, 0);
    Saved.assign(HistoryFrames * Channels, 0);
    Offset.assign(Channels, 0);
    Scratch.assign(Channels, 0);
    NoiseFrame.assign(Channels, 0);
    Noise.Configure(SampleRate, Channels, HistoryFrames);
    QuietFrames = static_cast<size_t>(QuietMs * SampleRate / 1000);
    Reset();
}

void TLossConcealer::Reset() {
    std::fill(History.begin(), History.end(), 0);
    Stored = 0;
    Erased = 0;
}

void TLossConcealer::Remember(const int16_t* frames, size_t count) {
    if (count >= HistoryFrames) {
        std::memcpy(History.data(), frames + (count - HistoryFrames) * Channels,
                    HistoryFrames * Channels * sizeof(int16_t));
    } else {
        std::memmove(History.data(), History.data() + count * Channels,
                     (HistoryFrames - count) * Channels * sizeof(int16_t));
        std::memcpy(History.data() + (HistoryFrames - count) * Channels, frames,
                    count * Channels * sizeof(int16_t));
    }
    Stored = std::min(HistoryFrames, Stored + count);
}

size_t TLossConcealer::FindPitch(const int16_t* frames, size_t count) const {
    if (count < Window + PitchMax)
        return PitchMin;
    const int16_t* end = frames + count * Channels;
    double best = -1e300;
    size_t bestLag = PitchMin;
    for (size_t lag = PitchMin; lag <= PitchMax; ++lag) {
        double cross = 0, energy = 1e-9;
        for (size_t k = 1; k <= Window; ++k) {
            const double now = end[-static_cast<ptrdiff_t>(k * Channels)];
            const double then = end[-static_cast<ptrdiff_t>((k + lag) * Channels)];
            cross += now * then;
            energy += then * then;
        }
        const double score = cross / std::sqrt(energy);
        if (score > best) {
            best = score;
            bestLag = lag;
        }
    }
    return bestLag;
}

void TLossConcealer::StartGap() {
    Saved = History;
    Pitch = FindPitch(Saved.data(), HistoryFrames);
    Periods = 1;
    Position = 0;
    Overlap = std::max<size_t>(Pitch / 4, 1);
    // A voice that repeats well keeps its pitch for a while; hiss and
    // mumble give way to noise sooner, where repeating them would buzz.
    VoicedMs = MaxVoicedMs * std::clamp(Periodicity(), 0.25, 1.0);
    Noise.Learn(Saved.data(), HistoryFrames, std::min(HistoryFrames, 3 * Pitch));
    // The repetition starts one period back; the step from the last heard
    // sample to it is taken out over the first quarter period.
    const size_t end = HistoryFrames;
    for (uint16_t c = 0; c < Channels; ++c)
        Offset[c] = Saved[(end - 1) * Channels + c] - Saved[(end - 1 - Pitch) * Channels + c];
}

int TLossConcealer::Sample(size_t pos, uint16_t c) const {
    const size_t length = Periods * Pitch;
    const size_t start = HistoryFrames - length;
    const int here = Saved[(start + pos) * Channels + c];
    const size_t tail = length - Overlap;
    if (pos < tail)
        return here;
    // The cycle's end fades into what led up to the next cycle's start, so
    // that the jump back is as smooth as the voice itself.
    const size_t nextPeriods = PeriodsAfter(Erased + length - pos);
    const size_t nextStart = HistoryFrames - nextPeriods * Pitch;
    const size_t j = pos - tail;
    const int lead = Saved[(nextStart - Overlap + j) * Channels + c];
    const double w = static_cast<double>(j + 1) / static_cast<double>(Overlap + 1);
    return static_cast<int>(std::lround(here * (1 - w) + lead * w));
}

size_t TLossConcealer::PeriodsAfter(size_t erased) const {
    const size_t tenMs = SampleRate / 100;
    return erased < tenMs ? 1 : erased < 2 * tenMs ? 2 : 3;
}

double TLossConcealer::Periodicity() const {
    const size_t end = HistoryFrames;
    if (end < Window + Pitch)
        return 0;
    double cross = 0, now = 1e-9, then = 1e-9;
    for (size_t k = 1; k <= Window; ++k) {
        const double a = Saved[(end - k) * Channels];
        const double b = Saved[(end - k - Pitch) * Channels];
        cross += a * b;
        now += a * a;
        then += b * b;
    }
    return std::max(0.0, cross / std::sqrt(now * then));
}

double TLossConcealer::GainAfter(size_t erased) const {
    const double ms = Ms(erased);
    if (ms < FullMs)
        return 1;
    // Falling in dB: quickly at first, as the voice is unlikely to stay
    // as it was (much as G.711 Appendix I falls), then slowly, so a long
    // gap recedes rather than stops.
    constexpr double firstMs = 40, firstDb = -9;
    const double floorDb = 20 * std::log10(FloorGain);
    if (ms < firstMs)
        return std::pow(10, firstDb * (ms - FullMs) / (firstMs - FullMs) / 20);
    if (ms < FadeMs)
        return std::pow(10,
                        (firstDb + (floorDb - firstDb) * (ms - firstMs) / (FadeMs - firstMs)) / 20);
    if (ms < QuietMs)
        return FloorGain * 0.5 * (1 + std::cos(M_PI * (ms - FadeMs) / (QuietMs - FadeMs)));
    return 0;
}

double TLossConcealer::VoicedAfter(size_t erased) const {
    const double ms = Ms(erased);
    return ms < FullMs ? 1 : std::max(0.0, 1 - (ms - FullMs) / VoicedMs);
}

void TLossConcealer::NextFrame(int16_t* out) {
    const double gain = GainAfter(Erased);
    if (gain <= 0) {
        std::fill(out, out + Channels, 0);
    } else {
        const double voiced = VoicedAfter(Erased);
        // The two are about as loud and do not resemble each other, so
        // their powers add: the mix keeps the level the gain says.
        const double unvoiced = std::sqrt(1 - voiced * voiced);
        Noise.NextFrame(NoiseFrame.data());
        for (uint16_t c = 0; c < Channels; ++c) {
            double v = Sample(Position, c);
            if (Erased < Overlap)
                v += Offset[c] * (1.0 - static_cast<double>(Erased + 1) / (Overlap + 1));
            out[c] = Clip(gain * (voiced * v + unvoiced * NoiseFrame[c]));
        }
    }
    ++Erased;
    if (++Position >= Periods * Pitch) {
        Position = 0;
        Periods = PeriodsAfter(Erased);
    }
}

void TLossConcealer::Conceal(int16_t* frames, size_t count) {
    if (Erased == 0)
        StartGap();
    for (size_t i = 0; i < count; ++i)
        NextFrame(frames + i * Channels);
    Remember(frames, count);
}

void TLossConcealer::Receive(int16_t* frames, size_t count) {
    if (count == 0)
        return; // nothing came: a gap goes on
    if (Erased > 0) {
        const size_t tenMs = SampleRate / 100;
        const size_t extra = Erased > tenMs ? (Erased - tenMs + tenMs - 1) / tenMs : 0;
        const size_t fadeMs = std::min<size_t>(4 + 4 * extra, 10);
        const size_t fade = std::min(count, std::max<size_t>(1, SampleRate * fadeMs / 1000));
        int16_t* synthetic = Scratch.data();
        for (size_t k = 0; k < fade; ++k) {
            NextFrame(synthetic);
            const double w = static_cast<double>(k + 1) / static_cast<double>(fade + 1);
            for (uint16_t c = 0; c < Channels; ++c) {
                int16_t& s = frames[k * Channels + c];
                s = Clip(synthetic[c] * (1 - w) + s * w);
            }
        }
    }
    Erased = 0;
    Remember(frames, count);
}

void TLossConcealer::Join() {
    if (Erased == 0) {
        StartGap();
        Erased = 1;
    }
}
