#include "sound/TPlayoutBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

void TPlayoutBuffer::Configure(uint32_t rate, uint16_t channels, size_t blockFrames,
                               double marginMs) {
    Rate = std::max<uint32_t>(rate, 1000);
    Channels = std::max<uint16_t>(channels, 1);
    BlockFrames = std::max<size_t>(blockFrames, 1);
    MarginMs = marginMs;
    LeadFrames = Frames(SafetyMs + MarginMs);
    ChunkFrames = std::max<size_t>(Frames(ChunkMs), 1);
    Concealer.Configure(Rate, Channels);
    Fifo.reserve(4 * BlockFrames * Channels);
    Reset();
}

void TPlayoutBuffer::Reset() {
    Playing = false;
    Fifo.clear();
    Head = 0;
    Arrivals.clear();
    Concealer.Reset();
    Counters = {};
}

void TPlayoutBuffer::Forget(Time now) {
    const auto calm = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double, std::milli>(CalmMs));
    while (!Arrivals.empty() && Arrivals.front().At + calm < now)
        Arrivals.pop_front();
}

double TPlayoutBuffer::MinSpareMs() const {
    double least = 1e9;
    for (const TArrival& a : Arrivals)
        least = std::min(least, a.SpareMs);
    return least;
}

void TPlayoutBuffer::ShiftSpares(double ms) {
    for (TArrival& a : Arrivals)
        a.SpareMs += ms;
}

double TPlayoutBuffer::AddedDelayMs() const {
    if (Arrivals.empty())
        return MarginMs + SafetyMs;
    double sum = 0;
    for (const TArrival& a : Arrivals)
        sum += a.SpareMs;
    return std::max(0.0, sum / static_cast<double>(Arrivals.size()) + MarginMs);
}

void TPlayoutBuffer::Push(const int16_t* frames, size_t count, Time at, Time deadline) {
    if (count == 0)
        return;
    if (Head > 0 && Head == Fifo.size()) {
        Fifo.clear();
        Head = 0;
    } else if (Head > Fifo.size() / 2) {
        Fifo.erase(Fifo.begin(), Fifo.begin() + static_cast<ptrdiff_t>(Head));
        Head = 0;
    }
    if (!Smooth) {
        Fifo.insert(Fifo.end(), frames, frames + count * Channels);
        // Only a stalled device could let blocks pile up this far.
        if (Queued() > DirectQueueBlocks * BlockFrames) {
            const size_t drop = Queued() - BlockFrames;
            Head += drop * Channels;
            Counters.DroppedFrames += drop;
        }
        return;
    }
    if (Playing) {
        // How long before it is needed this block came: the time to the
        // next deadline plus what still plays before it.
        const double spare =
            std::chrono::duration<double, std::milli>(deadline - at).count() + Ms(Queued());
        Forget(at);
        Arrivals.push_back({at, spare});
    }
    Fifo.insert(Fifo.end(), frames, frames + count * Channels);
    // A queue of old blocks (a burst after a stall) would delay all that
    // follows: keep the newest block, and join it smoothly.
    if (Queued() > (Playing ? 2 * BlockFrames : BlockFrames)) {
        const size_t drop = Queued() - BlockFrames;
        Head += drop * Channels;
        Counters.DroppedFrames += drop;
        ShiftSpares(-Ms(drop));
        if (Playing)
            Concealer.Join();
    }
}

void TPlayoutBuffer::Take(int16_t* out, size_t frames) {
    std::memcpy(out, Fifo.data() + Head, frames * Channels * sizeof(int16_t));
    Head += frames * Channels;
}

size_t TPlayoutBuffer::Trim(int16_t* out, Time now) {
    // Gives back one pitch period of a block when the link has been calm
    // long enough: the two periods around the cut are cross-faded, so the
    // voice only runs a little faster for a moment.
    Forget(now);
    const bool calmFor =
        !Arrivals.empty() &&
        now - Arrivals.front().At >= std::chrono::duration_cast<Clock::duration>(
                                         std::chrono::duration<double, std::milli>(CalmMs * 0.9));
    // A link that jitters keeps the room it needs: the delay is given back
    // only beyond half the spread of the recent spare times.
    double most = -1e9;
    for (const TArrival& a : Arrivals)
        most = std::max(most, a.SpareMs);
    const double excess = MinSpareMs() - SafetyMs;
    const double hysteresis = std::max(HysteresisMs, 0.5 * (most - MinSpareMs()));
    const size_t n = BlockFrames;
    const size_t window = Concealer.MinPitch() * 2;
    if (!calmFor || excess <= hysteresis || n < window + Concealer.MaxPitch() + 1)
        return 0;
    const int16_t* x = Fifo.data() + Head;
    const size_t lag = Concealer.FindPitch(x, n);
    if (Ms(lag) > excess)
        return 0;
    const size_t cut = n - window - lag; // the earlier of the two matching periods starts here
    std::memcpy(out, x, cut * Channels * sizeof(int16_t));
    for (size_t k = 0; k < window; ++k) {
        const double w = static_cast<double>(k + 1) / static_cast<double>(window + 1);
        for (uint16_t c = 0; c < Channels; ++c) {
            const double a = x[(cut + k) * Channels + c];
            const double b = x[(cut + lag + k) * Channels + c];
            out[(cut + k) * Channels + c] = static_cast<int16_t>(std::lround(a * (1 - w) + b * w));
        }
    }
    Head += n * Channels;
    Counters.TrimmedFrames += lag;
    ShiftSpares(-Ms(lag));
    return n - lag;
}

size_t TPlayoutBuffer::Fill(int16_t* out, Time now) {
    if (!Smooth) {
        const size_t n = std::min(Queued(), BlockFrames);
        Take(out, n);
        return n;
    }
    if (!Playing) {
        if (Queued() == 0)
            return 0;
        // The stream starts: a few ms of silence first give the next block
        // room to be a little late.
        Playing = true;
        std::fill(out, out + LeadFrames * Channels, 0);
        Concealer.Receive(out, LeadFrames);
        const size_t n = std::min(Queued(), BlockFrames);
        Take(out + LeadFrames * Channels, n);
        Concealer.Receive(out + LeadFrames * Channels, n);
        return LeadFrames + n;
    }
    if (HasBlock()) {
        size_t n = Trim(out, now);
        if (n == 0) {
            n = BlockFrames;
            Take(out, n);
        }
        Concealer.Receive(out, n);
        return n;
    }
    // Late or lost: what there is, then a short piece of concealment, and
    // the device asks again soon.
    ++Counters.Gaps;
    const size_t have = Queued();
    Take(out, have);
    Concealer.Receive(out, have);
    Concealer.Conceal(out + have * Channels, ChunkFrames);
    Counters.ConcealedFrames += ChunkFrames;
    // A partner whose concealment has faded out has stopped sending: the
    // device may run dry, and the next block starts the stream afresh.
    if (Concealer.Quiet()) {
        Playing = false;
        Arrivals.clear();
    }
    return have + ChunkFrames;
}
