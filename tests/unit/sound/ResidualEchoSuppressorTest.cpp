#include "sound/TResidualEchoSuppressor.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One band of four bins, each carrying the same complex value.
constexpr size_t Bins = 4;

struct THop {
    float Residual; // the filter's output, a real amplitude per bin
    float Estimate; // what it took away
    bool EchoOnly;
};

float GainAfter(TResidualEchoSuppressor& rule, const THop& hop) {
    const std::vector<TResidualEchoSuppressor::Bin> residual(Bins, hop.Residual);
    const std::vector<TResidualEchoSuppressor::Bin> estimate(Bins, hop.Estimate);
    std::vector<float> gains(Bins);
    rule.Gains(residual.data(), estimate.data(), hop.EchoOnly, gains.data());
    return gains[0];
}

// A filter that has settled: two seconds of echo alone, of which it leaves
// a hundredth of the power (20 dB).
void Settle(TResidualEchoSuppressor& rule) {
    for (int i = 0; i < 400; ++i)
        GainAfter(rule, {100.0f, 1000.0f, true});
}

} // namespace

TEST(ResidualEchoSuppressor, TakesOutTheResidueAndNoMore) {
    struct TCase {
        const char* What;
        THop Hop;
        float Least, Most;
    };
    const TCase cases[] = {
        // The far end has just stopped: the microphone hears nothing, and
        // what the filter puts out is its own estimate, turned over.
        {"silent microphone", {-1000.0f, 1000.0f, false}, 0.0f, 0.0f},
        // A near talker 5 dB under the echo, far above what the filter
        // leaves of it, keeps its level.
        {"near talker over the residue", {560.0f, 1000.0f, false}, 0.9f, 1.0f},
        // Only the residue: taken out down to the floor.
        {"residue alone", {100.0f, 1000.0f, false}, 0.0f, 0.011f},
    };
    for (const TCase& c : cases) {
        TResidualEchoSuppressor rule(Bins, 5.0);
        Settle(rule);
        const float gain = GainAfter(rule, c.Hop);
        EXPECT_GE(gain, c.Least) << c.What;
        EXPECT_LE(gain, c.Most) << c.What;
    }
}
