#include "sound/TResidualEchoGain.h"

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

float GainAfter(TResidualEchoGain& rule, const THop& hop) {
    const std::vector<float> re(Bins, hop.Residual), im(Bins, 0.0f);
    const std::vector<float> er(Bins, hop.Estimate), ei(Bins, 0.0f);
    rule.Update(re.data(), im.data(), er.data(), ei.data(), hop.EchoOnly, 1.0f);
    return rule.Gain(0);
}

// A filter that has settled: two seconds of echo alone, of which it leaves
// a hundredth of the power (20 dB).
void Settle(TResidualEchoGain& rule) {
    for (int i = 0; i < 400; ++i)
        GainAfter(rule, {100.0f, 1000.0f, true});
}

} // namespace

TEST(ResidualEchoGain, TakesOutTheResidueAndNoMore) {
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
        TResidualEchoGain rule(std::vector<size_t>(Bins, 0));
        Settle(rule);
        const float gain = GainAfter(rule, c.Hop);
        EXPECT_GE(gain, c.Least) << c.What;
        EXPECT_LE(gain, c.Most) << c.What;
    }
}
