#include "sound/TResidualEchoSuppressor.h"

#include "platform/QvAssert.h"

#include <algorithm>
#include <cmath>

namespace {

// Bands of 400 Hz (four bins of a 10 ms window): narrow enough to keep the
// near talker's formants apart from the far end's, wide enough that the
// leak measured in them is steady.
constexpr size_t BinsPerBand = 4;
// A window is a whole number of these (80, 160 or 320 samples).
constexpr size_t Lanes = 8;
// A band's echo estimate below this power tells nothing of the leak.
constexpr float EstimateFloor = 1.0f;
std::vector<size_t> BandsOf(size_t bins) {
    std::vector<size_t> bandOf(bins);
    for (size_t k = 0; k < bins; ++k)
        bandOf[k] = k / BinsPerBand;
    return bandOf;
}

} // namespace

TResidualEchoSuppressor::TResidualEchoSuppressor(size_t window)
    : Window(window), Bins(window / 2 + 1), Cos(Bins * window), Sin(Bins * window), Taper(window),
      ResidualIn(window), EstimateIn(window), Overlap(window / 2), Rule(BandsOf(Bins)), ReA(Bins),
      ImA(Bins), ReB(Bins), ImB(Bins), Frame(window) {
    for (size_t n = 0; n < window; ++n) {
        const double a = 2 * M_PI * static_cast<double>(n) / static_cast<double>(window);
        // Its square and the square half a window on add up to one, so
        // analysis and synthesis with it give back what came in.
        Taper[n] = static_cast<float>(std::sqrt(0.5 - 0.5 * std::cos(a)));
    }
    // The whole transform as two tables, a row a bin: the rows are read
    // straight through, which the compiler turns into vector arithmetic.
    for (size_t k = 0; k < Bins; ++k)
        for (size_t n = 0; n < window; ++n) {
            const double a = 2 * M_PI * static_cast<double>((k * n) % window) / window;
            Cos[k * window + n] = static_cast<float>(std::cos(a));
            Sin[k * window + n] = static_cast<float>(std::sin(a));
        }
}

void TResidualEchoSuppressor::Transform(const std::vector<float>& x, std::vector<float>& re,
                                        std::vector<float>& im) {
    for (size_t n = 0; n < Window; ++n)
        Frame[n] = x[n] * Taper[n];
    for (size_t k = 0; k < Bins; ++k) {
        const float* c = Cos.data() + k * Window;
        const float* s = Sin.data() + k * Window;
        // Eight sums side by side, which the compiler keeps in one vector.
        float r[Lanes] = {}, i[Lanes] = {};
        for (size_t n = 0; n < Window; n += Lanes)
            for (size_t j = 0; j < Lanes; ++j) {
                r[j] += Frame[n + j] * c[n + j];
                i[j] -= Frame[n + j] * s[n + j];
            }
        float sumR = 0, sumI = 0;
        for (size_t j = 0; j < Lanes; ++j) {
            sumR += r[j];
            sumI += i[j];
        }
        re[k] = sumR;
        im[k] = sumI;
    }
}

void TResidualEchoSuppressor::Process(const float* residual, const float* estimate, bool echoOnly,
                                      float* out) {
    const size_t hop = Hop();
    std::copy(ResidualIn.begin() + hop, ResidualIn.end(), ResidualIn.begin());
    std::copy(residual, residual + hop, ResidualIn.end() - hop);
    std::copy(EstimateIn.begin() + hop, EstimateIn.end(), EstimateIn.begin());
    std::copy(estimate, estimate + hop, EstimateIn.end() - hop);
    Transform(ResidualIn, ReA, ImA);
    Transform(EstimateIn, ReB, ImB);

    Rule.Update(ReA.data(), ImA.data(), ReB.data(), ImB.data(), echoOnly,
                EstimateFloor * static_cast<float>(Window * Window));
    for (size_t k = 0; k < Bins; ++k) {
        ReA[k] *= Rule.Gain(k);
        ImA[k] *= Rule.Gain(k);
    }
    // Back to samples: the real inverse of the bins, tapered again, the first
    // half added to what the previous window left.
    const float scale = 1.0f / static_cast<float>(Window);
    std::fill(Frame.begin(), Frame.end(), 0.0f);
    for (size_t k = 0; k < Bins; ++k) {
        // The first and the last bin stand for themselves, the others also
        // for their mirror images.
        const float weight = (k == 0 || k + 1 == Bins) ? scale : 2 * scale;
        const float r = ReA[k] * weight, i = ImA[k] * weight;
        const float* c = Cos.data() + k * Window;
        const float* s = Sin.data() + k * Window;
        for (size_t n = 0; n < Window; ++n)
            Frame[n] += r * c[n] - i * s[n];
    }
    for (size_t n = 0; n < Window; ++n)
        Frame[n] *= Taper[n];
    for (size_t n = 0; n < hop; ++n) {
        out[n] = Overlap[n] + Frame[n];
        Overlap[n] = Frame[n + hop];
    }
}
