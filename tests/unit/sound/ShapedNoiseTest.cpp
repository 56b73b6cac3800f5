// The noise that takes over a long gap in received voice: it must sound
// like the audio it was fitted to (its level and whether it is dull or
// bright), on every channel, and stay silent after silence.
#include "sound/TShapedNoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Seeded white noise, per channel at its own level: white, smoothed
// (dull), differenced (bright), or through a resonance at 500 Hz, as a
// vowel's first formant.
enum class Colour { White, Dull, Bright, Formant };

std::vector<int16_t> Fitted(Colour colour, uint32_t rate, const std::vector<double>& levels,
                            size_t frames) {
    std::mt19937 rng(7);
    std::normal_distribution<double> d(0, 1);
    const size_t channels = levels.size();
    const double r = 0.95, a1 = 2 * r * std::cos(2 * M_PI * 500 / rate), a2 = -r * r;
    std::vector<int16_t> x(frames * channels);
    std::vector<double> w1(channels, 0), y1(channels, 0), y2(channels, 0);
    for (size_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < channels; ++c) {
            const double w = d(rng);
            double v = w;
            if (colour == Colour::Dull)
                v = (w + w1[c]) / std::sqrt(2.0);
            else if (colour == Colour::Bright)
                v = (w - w1[c]) / std::sqrt(2.0);
            else if (colour == Colour::Formant)
                v = (w + a1 * y1[c] + a2 * y2[c]) * 0.15; // about unit power
            w1[c] = w;
            y2[c] = y1[c];
            y1[c] = colour == Colour::Formant ? v / 0.15 : 0;
            x[i * channels + c] = static_cast<int16_t>(std::lround(levels[c] * v));
        }
    return x;
}

// Normalised autocorrelation of one channel at lags 0..3.
std::vector<double> Correlation(const std::vector<double>& x, size_t channels, size_t c) {
    const size_t n = x.size() / channels;
    std::vector<double> r(4, 0);
    for (size_t lag = 0; lag < r.size(); ++lag)
        for (size_t i = lag; i < n; ++i)
            r[lag] += x[i * channels + c] * x[(i - lag) * channels + c];
    for (size_t lag = 1; lag < r.size() && r[0] > 0; ++lag)
        r[lag] /= r[0];
    r[0] /= static_cast<double>(n);
    return r;
}

} // namespace

TEST(ShapedNoise, HasTheLevelAndTheColourOfWhatItWasFittedTo) {
    struct CASE {
        const char* Name;
        uint32_t Rate;
        Colour Kind;
        std::vector<double> Levels;
    } cases[] = {
        {"dull", 8000, Colour::Dull, {2000}},
        {"bright", 8000, Colour::Bright, {2000}},
        {"formant", 8000, Colour::Formant, {3000}},
        {"white, loud", 16000, Colour::White, {9000}},
        {"stereo formant, one side quiet", 16000, Colour::Formant, {3000, 300}},
        {"silence", 8000, Colour::White, {0}},
    };
    for (const CASE& k : cases) {
        SCOPED_TRACE(k.Name);
        const auto channels = static_cast<uint16_t>(k.Levels.size());
        TShapedNoise noise;
        noise.Configure(k.Rate, channels);
        const size_t fitted = k.Rate / 20; // as much as a gap has before it
        const std::vector<int16_t> x = Fitted(k.Kind, k.Rate, k.Levels, fitted);
        noise.Learn(x.data(), fitted, fitted);
        // Long enough for the level and the correlations to settle.
        std::vector<double> made(k.Rate * 2 * channels);
        for (size_t i = 0; i < made.size(); i += channels)
            noise.NextFrame(made.data() + i);
        const std::vector<double> heard(x.begin(), x.end());
        for (uint16_t c = 0; c < channels; ++c) {
            SCOPED_TRACE(c);
            const std::vector<double> want = Correlation(heard, channels, c);
            const std::vector<double> got = Correlation(made, channels, c);
            if (want[0] == 0) {
                EXPECT_EQ(got[0], 0);
                continue;
            }
            EXPECT_GT(std::sqrt(got[0]), 0.8 * std::sqrt(want[0]));
            EXPECT_LT(std::sqrt(got[0]), 1.25 * std::sqrt(want[0]));
            // Neighbours agree for dull audio, disagree for bright, and
            // swing with the formant's period.
            for (size_t lag = 1; lag < want.size(); ++lag)
                EXPECT_NEAR(got[lag], want[lag], 0.15) << "lag " << lag;
        }
    }
}
