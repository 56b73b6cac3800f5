#include "sound/TSlowGain.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double FullScale = 32768.0 * 32768.0;
// Speech is brought towards -20 dBFS (its mean square while it is spoken),
// by at most 18 dB.
constexpr double Target = FullScale * 0.01;
constexpr double MostGain = 7.94;
// 2 dB a second, in 10 ms frames; but over the first half second of speech
// 25 dB a second, so a call does not begin quieter than it goes on.
constexpr double Step = 1.0023;
constexpr double FirstStep = 1.03;
constexpr int FirstFrames = 50;
// A frame 6 dB over the background and above -55 dBFS is speech.
constexpr double OverNoise = 4.0;
constexpr double Quietest = FullScale * 3.2e-6;
constexpr double LevelFollow = 0.02; // speech level over about half a second of it

} // namespace

double TSlowGain::GainDb() const {
    return 20 * std::log10(Gain);
}

void TSlowGain::Frame(int16_t* samples, size_t count) {
    double power = 0;
    int peak = 0;
    for (size_t i = 0; i < count; ++i) {
        power += double(samples[i]) * samples[i];
        peak = std::max(peak, std::abs(int(samples[i])));
    }
    power /= static_cast<double>(std::max<size_t>(count, 1));
    // The background: down at once, up by 0.5 dB a frame.
    Noise = Noise == 0 ? power : std::min(power, Noise * 1.12);
    if (power > Quietest && power > Noise * OverNoise) {
        Level = Level == 0 ? power : Level + LevelFollow * (power - Level);
        ++SpeechFrames;
    }
    double want = 1.0;
    if (Level > 0)
        want = std::clamp(std::sqrt(Target / Level), 1.0, MostGain);
    const double step = SpeechFrames <= FirstFrames ? FirstStep : Step;
    double next = std::clamp(want, Gain / step, Gain * step);
    if (peak > 0) {
        const double limit = 32000.0 / peak;
        next = std::min(next, limit);
        Gain = std::min(Gain, limit);
    }
    // A ramp across the frame, so a change never clicks.
    for (size_t i = 0; i < count; ++i) {
        const double g = Gain + (next - Gain) * static_cast<double>(i + 1) / count;
        samples[i] = static_cast<int16_t>(std::clamp(std::lround(samples[i] * g), -32768L, 32767L));
    }
    Gain = next;
}
