#include "sound/TLowDelayBank.h"

#include "platform/QvAssert.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

// FFTW's planner is shared by the whole process and not safe to enter from
// two threads at once (running a plan is); streams start on several.
std::mutex& PlannerLock() {
    static std::mutex lock;
    return lock;
}

} // namespace

TLowDelayBank::TLowDelayBank(size_t window, size_t hop)
    : WindowSize(window), HopSize(hop), Analysis(window), Synthesis(2 * hop) {
    QV_ASSERT(hop > 0 && 2 * hop <= window);
    const size_t rise = window - hop; // the long side, up to the window's peak
    const size_t lead = window - 2 * hop;
    for (size_t n = 0; n < window; ++n)
        Analysis[n] = static_cast<float>(
            n < rise ? std::sin(M_PI * static_cast<double>(n) / (2.0 * static_cast<double>(rise)))
                     : std::sin(M_PI * static_cast<double>(n - lead) / (2.0 * hop)));
    // Over the last two hops the product of both windows is a Hann window of
    // two hops: its halves, a hop apart, add up to one.
    for (size_t j = 0; j < 2 * hop; ++j) {
        const double s = std::sin(M_PI * static_cast<double>(j) / (2.0 * hop));
        Synthesis[j] =
            static_cast<float>(j < hop ? (j == 0 ? 0.0 : s * s / Analysis[lead + j]) : s);
    }
    std::lock_guard g(PlannerLock());
    Time = fftwf_alloc_real(window);
    Freq = reinterpret_cast<Bin*>(fftwf_alloc_complex(Bins()));
    auto* freq = reinterpret_cast<fftwf_complex*>(Freq);
    const int n = static_cast<int>(window);
    Forward = fftwf_plan_dft_r2c_1d(n, Time, freq, FFTW_ESTIMATE);
    Inverse = fftwf_plan_dft_c2r_1d(n, freq, Time, FFTW_ESTIMATE);
    QV_ASSERT(Forward && Inverse);
}

TLowDelayBank::~TLowDelayBank() {
    std::lock_guard g(PlannerLock());
    fftwf_destroy_plan(static_cast<fftwf_plan>(Forward));
    fftwf_destroy_plan(static_cast<fftwf_plan>(Inverse));
    fftwf_free(Time);
    fftwf_free(Freq);
}

TLowDelayBank::TAnalysis TLowDelayBank::NewAnalysis() const {
    return {std::vector<float>(WindowSize)};
}

TLowDelayBank::TSynthesis TLowDelayBank::NewSynthesis() const {
    return {std::vector<float>(HopSize)};
}

void TLowDelayBank::Push(TAnalysis& a, const float* hop) const {
    std::copy(a.History.begin() + static_cast<ptrdiff_t>(HopSize), a.History.end(),
              a.History.begin());
    std::copy(hop, hop + HopSize, a.History.end() - static_cast<ptrdiff_t>(HopSize));
}

void TLowDelayBank::Analyse(const TAnalysis& a, Bin* bins) {
    for (size_t n = 0; n < WindowSize; ++n)
        Time[n] = a.History[n] * Analysis[n];
    fftwf_execute(static_cast<fftwf_plan>(Forward));
    std::copy(Freq, Freq + Bins(), bins);
}

void TLowDelayBank::Synthesise(TSynthesis& s, const Bin* bins, float* out) {
    std::copy(bins, bins + Bins(), Freq);
    fftwf_execute(static_cast<fftwf_plan>(Inverse)); // destroys Freq, which is only ours
    const float scale = 1.0f / static_cast<float>(WindowSize);
    const float* tail = Time + (WindowSize - 2 * HopSize);
    for (size_t n = 0; n < HopSize; ++n) {
        out[n] = s.Overlap[n] + tail[n] * Synthesis[n] * scale;
        s.Overlap[n] = tail[HopSize + n] * Synthesis[HopSize + n] * scale;
    }
}

void TLowDelayBank::Pass(TSynthesis& s, const TAnalysis& a, float* out) const {
    const size_t lead = WindowSize - 2 * HopSize;
    for (size_t n = 0; n < HopSize; ++n) {
        const size_t i = lead + n, j = lead + HopSize + n;
        out[n] = s.Overlap[n] + a.History[i] * Analysis[i] * Synthesis[n];
        s.Overlap[n] = a.History[j] * Analysis[j] * Synthesis[HopSize + n];
    }
}
