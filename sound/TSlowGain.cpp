#include "sound/TSlowGain.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double FullScale = 32768.0 * 32768.0;
// Speech is brought towards -20 dBFS (its mean square while it is spoken),
// by at most 18 dB, and up to within 2 dB of it: a talker that close is
// already there, and its level swings that much from phrase to phrase.
constexpr double Target = FullScale * 0.01;
constexpr double Close = 1.585; // 2 dB
constexpr double MostGain = 7.94;
// 2 dB a second, in 10 ms frames; but over the first second after speech is
// first heard 25 dB a second, with a level that follows faster, so a call
// does not begin quieter than it goes on.
constexpr double Step = 1.0023;
constexpr double FirstStep = 1.03;
constexpr int FirstFrames = 100;
constexpr double FirstLevelFollow = 0.1;
// A frame 10 dB over the background and above -55 dBFS is speech: a
// fan's rumble swings by more than 6 dB, and taken for speech it would pull
// the level down and the gain up in every pause.
constexpr double OverNoise = 10.0;
constexpr double Quietest = FullScale * 3.2e-6;
constexpr double LevelFollow = 0.005; // speech level over about 2 s of it

} // namespace

double TSlowGain::GainDb() const {
    return 20 * std::log10(Gain);
}

void TSlowGain::Frame(const int16_t* heard, int16_t* samples, size_t count) {
    double power = 0;
    int peak = 0;
    for (size_t i = 0; i < count; ++i) {
        power += double(heard[i]) * heard[i];
        peak = std::max(peak, std::abs(int(samples[i])));
    }
    power /= static_cast<double>(std::max<size_t>(count, 1));
    // The background: down at once, up by 2 dB a second, so a talker who
    // hardly pauses is not taken for it.
    Noise = Noise == 0 ? power : std::min(power, Noise * 1.0046);
    const bool early = SinceSpeech <= FirstFrames;
    if (power > Quietest && power > Noise * OverNoise) {
        const double follow = early ? FirstLevelFollow : LevelFollow;
        Level = Level == 0 ? power : Level + follow * (power - Level);
    }
    if (Level > 0 && early)
        ++SinceSpeech;
    double want = 1.0;
    if (Level > 0)
        want = std::clamp(std::sqrt(Target / (Level * Close)), 1.0, MostGain);
    const double step = early ? FirstStep : Step;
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
