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

double TLossConcealer::GainAfter(size_t erased) const {
    const double ms = 1000.0 * static_cast<double>(erased) / SampleRate;
    if (ms < 10)
        return 1;
    if (ms < HoldMs)
        return std::max(FloorGain, 1.0 - 0.2 * (ms - 10) / 10);
    return std::max(0.0, FloorGain * (1.0 - (ms - HoldMs) / 10));
}

void TLossConcealer::NextFrame(int16_t* out) {
    const double gain = GainAfter(Erased);
    if (gain <= 0) {
        std::fill(out, out + Channels, 0);
    } else {
        for (uint16_t c = 0; c < Channels; ++c) {
            double v = Sample(Position, c);
            if (Erased < Overlap)
                v += Offset[c] * (1.0 - static_cast<double>(Erased + 1) / (Overlap + 1));
            out[c] = Clip(v * gain);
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
