#include "comm/manager/TMainTimerPacer.h"

#include "comm/manager/TMainTimer.h"

#include <algorithm>
#include <ctime>

TMainTimerPacer::TMainTimerPacer(TMainTimer& timer, TClock clock)
    : Timer(timer), Clock(std::move(clock)), Start(Clock()) {}

int64_t TMainTimerPacer::MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

int64_t TMainTimerPacer::TickTime(uint64_t tick) const {
    return Start + static_cast<int64_t>(tick) * TMainTimer::PeriodMs;
}

uint64_t TMainTimerPacer::TicksPassed(int64_t now) const {
    return now <= Start ? 0 : static_cast<uint64_t>(now - Start) / TMainTimer::PeriodMs;
}

int64_t TMainTimerPacer::Settle() {
    const uint64_t passed = TicksPassed(Clock());
    const uint64_t pending = passed > Done ? passed - Done : 0;
    if (pending > IdleAhead)
        return TickTime(Done + IdleAhead + 1); // a tick with work is due: now
    // These ticks fell before the events just handled, so they found the
    // state IdleAhead was computed from: they only count.
    Timer.SkipIdleTicks(static_cast<uint32_t>(pending));
    Done += pending;
    IdleAhead = Timer.IdleTicksAhead();
    return TickTime(Done + IdleAhead + 1);
}

void TMainTimerPacer::Wake() {
    const uint64_t passed = TicksPassed(Clock());
    if (passed <= Done)
        return; // woken early
    const uint64_t idle = std::min<uint64_t>(passed - Done - 1, IdleAhead);
    Timer.SkipIdleTicks(static_cast<uint32_t>(idle));
    Timer.Tick();
    Done = passed;
    IdleAhead = 0; // Settle() looks again
}
