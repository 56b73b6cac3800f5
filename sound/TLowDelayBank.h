#pragma once

#include <complex>
#include <cstddef>
#include <vector>

// The analysis and synthesis of the microphone's spectral clean-ups, built
// so that they hold the voice back by one short hop only. Each hop, the last
// `window` samples are weighed by a long analysis window (for the frequency
// resolution of a 10 ms window) whose fall at the newest end is as short as
// two hops; the bins, once their gains are applied, go back to samples
// through a synthesis window that covers those two hops alone. The two
// windows' product is a Hann window of two hops, which adds up to one at
// every hop, so bins left as they are give back the input exactly, one hop
// late.
//
// One bank serves any number of signals of the same rate: each signal keeps
// its own history (TAnalysis) and each output its own overlap (TSynthesis).
class TLowDelayBank {
public:
    using Bin = std::complex<float>;

    struct TAnalysis {
        std::vector<float> History; // the last `window` samples, oldest first
    };
    struct TSynthesis {
        std::vector<float> Overlap; // what earlier hops left for the next two
    };

    // `window`: samples of the analysis window (10 ms); `hop`: samples a
    // step, at most half the window (where both windows are the square
    // root of a Hann window).
    TLowDelayBank(size_t window, size_t hop);
    ~TLowDelayBank();
    TLowDelayBank(const TLowDelayBank&) = delete;
    TLowDelayBank& operator=(const TLowDelayBank&) = delete;

    size_t Window() const { return WindowSize; }
    size_t Hop() const { return HopSize; }
    size_t Bins() const { return WindowSize / 2 + 1; }

    TAnalysis NewAnalysis() const;
    TSynthesis NewSynthesis() const;

    // Takes the next hop of a signal into its history.
    void Push(TAnalysis& a, const float* hop) const;
    // The bins of the history as it stands (Bins() of them).
    void Analyse(const TAnalysis& a, Bin* bins);
    // One hop of output from bins of the same moment.
    void Synthesise(TSynthesis& s, const Bin* bins, float* out);
    // What Synthesise gives for the unaltered bins of `a`, without the
    // transforms: the history one hop back, exactly.
    void Pass(TSynthesis& s, const TAnalysis& a, float* out) const;

private:
    size_t WindowSize, HopSize;
    std::vector<float> Analysis;  // over the whole window
    std::vector<float> Synthesis; // over its last two hops
    float* Time = nullptr;        // the transforms' own aligned buffers
    Bin* Freq = nullptr;
    void* Forward = nullptr;
    void* Inverse = nullptr;
};
