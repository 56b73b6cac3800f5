#include "sound/TDeviceAnchor.h"

#include <algorithm>

TDeviceAnchor::Clock::time_point TDeviceAnchor::Correct(Clock::time_point deviceEnd,
                                                        std::optional<uint64_t> queued,
                                                        Clock::time_point now) {
    if (!queued)
        return deviceEnd;
    const auto estimate = std::max(deviceEnd - now, Clock::duration::zero());
    if (*queued == 0) {
        // The device ran dry: that much it knows for certain, and what
        // plays next starts now. A server may settle on another latency
        // after an underrun, so the difference is taken afresh.
        Baseline.reset();
        if (estimate == Clock::duration::zero())
            return deviceEnd;
        ++DryCount;
        MovedBy += estimate;
        return now;
    }
    if (estimate == Clock::duration::zero())
        return deviceEnd; // nothing handed over yet that the estimate knows of
    const auto held = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(*queued) / Rate));
    if (!Baseline) {
        Baseline = held - estimate;
        LastAnchor = now;
        return deviceEnd;
    }
    // Slowly, so that a position reported in coarse steps cannot shake the
    // playout: the clocks part by far less than this.
    const auto error = held - estimate - *Baseline;
    const auto most =
        std::chrono::duration_cast<Clock::duration>((now - LastAnchor) * (MaxSkewPpm * 1e-6));
    const auto step = std::clamp(error, -most, most);
    LastAnchor = now;
    MovedBy += step < Clock::duration::zero() ? -step : step;
    return deviceEnd + step;
}
