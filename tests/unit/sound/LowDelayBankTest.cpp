#include "sound/TLowDelayBank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Runs `in` through the bank hop by hop, each hop's bins scaled by `gain`
// (a gain per bin) before they go back; `pass` takes the shortcut for
// unaltered bins instead of the transforms.
std::vector<float> RunBank(TLowDelayBank& bank, const std::vector<float>& in,
                           const std::vector<float>& gain, bool pass = false) {
    auto analysis = bank.NewAnalysis();
    auto synthesis = bank.NewSynthesis();
    std::vector<TLowDelayBank::Bin> bins(bank.Bins());
    std::vector<float> out(in.size());
    for (size_t at = 0; at + bank.Hop() <= in.size(); at += bank.Hop()) {
        bank.Push(analysis, in.data() + at);
        if (pass) {
            bank.Pass(synthesis, analysis, out.data() + at);
            continue;
        }
        bank.Analyse(analysis, bins.data());
        for (size_t k = 0; k < bins.size(); ++k)
            bins[k] *= gain[k];
        bank.Synthesise(synthesis, bins.data(), out.data() + at);
    }
    return out;
}

double Power(const std::vector<float>& x, size_t from) {
    double sum = 0;
    for (size_t i = from; i < x.size(); ++i)
        sum += double(x[i]) * x[i];
    return sum / static_cast<double>(x.size() - from);
}

} // namespace

// Bins left as they are give back the input exactly, one hop late, by the
// transforms and by the shortcut alike; at the frame sizes of 8, 16 and
// 32 kHz.
TEST(LowDelayBank, GivesBackItsInputOneHopLate) {
    for (const size_t window : {80u, 160u, 320u}) {
        TLowDelayBank bank(window, window / 4);
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> sample(-20000, 20000);
        std::vector<float> in(window * 30);
        for (float& x : in)
            x = sample(gen);
        const std::vector<float> unit(bank.Bins(), 1.0f);
        for (const bool pass : {false, true}) {
            const auto out = RunBank(bank, in, unit, pass);
            double worst = 0;
            for (size_t i = bank.Hop(); i < in.size(); ++i)
                worst = std::max(worst, double(std::abs(out[i] - in[i - bank.Hop()])));
            EXPECT_LT(worst, 0.05) << window << (pass ? " passed" : " transformed");
        }
    }
}

// A gain of zero around a tone's frequency takes the tone away, and leaves
// another one far from it as it was.
TEST(LowDelayBank, AGainAppliesToItsOwnFrequenciesOnly) {
    constexpr size_t window = 160; // 10 ms at 16 kHz: bins of 100 Hz
    TLowDelayBank bank(window, window / 4);
    std::vector<float> low(window * 100), high(low.size()), both(low.size());
    for (size_t i = 0; i < low.size(); ++i) {
        low[i] = 8000.0f * static_cast<float>(std::sin(2 * M_PI * 500.0 * double(i) / 16000));
        high[i] = 8000.0f * static_cast<float>(std::sin(2 * M_PI * 3000.0 * double(i) / 16000));
        both[i] = low[i] + high[i];
    }
    std::vector<float> gain(bank.Bins(), 1.0f);
    for (size_t k = 2; k <= 8; ++k) // 200 to 800 Hz
        gain[k] = 0.0f;
    const auto out = RunBank(bank, both, gain);
    const size_t settled = window * 2;
    std::vector<float> left(out.size());
    for (size_t i = bank.Hop(); i < out.size(); ++i)
        left[i] = out[i] - high[i - bank.Hop()];
    EXPECT_LT(Power(left, settled), Power(low, settled) * 1e-3); // 30 dB down
}
