#pragma once
// The receive side of a voice stream between the network and the speaker:
// decoded blocks wait here until the device needs them. The device asks
// for audio at its deadlines (a few ms before it would run dry); what has
// not arrived by then is concealed in short pieces, so a late block costs
// only the time it is late and that time becomes the new delay. A link
// that stays calm gives the delay back a pitch period at a time; a queue
// of old blocks is cut down to one at once. Times come from the caller, so
// the rules are tested without a clock.
#include "sound/TLossConcealer.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

class TPlayoutBuffer {
public:
    using Clock = std::chrono::steady_clock;
    using Time = Clock::time_point;

    // Margin: how long before the device runs dry its next audio must be
    // ready (the caller's deadline is that much before).
    void Configure(uint32_t rate, uint16_t channels, size_t blockFrames, double marginMs);
    // A new stream: nothing queued, nothing heard.
    void Reset();
    // Off: each block is handed on as it came and nothing is concealed, so
    // the device runs dry (silence) where a block is missing and a burst
    // plays at once; the direct playback, kept for comparison. Survives
    // Configure and Reset.
    void SetSmooth(bool on) { Smooth = on; }
    bool IsSmooth() const { return Smooth; }

    // A decoded block that arrived at `at`; `deadline` is when the next
    // output is due.
    void Push(const int16_t* frames, size_t count, Time at, Time deadline);
    // Whether the stream plays: from its first block until it has run dry
    // for a while (then the device may stop until the next block).
    bool Active() const { return Playing; }
    bool HasBlock() const { return Queued() >= BlockFrames; }
    size_t Queued() const { return (Fifo.size() - Head) / Channels; }

    // The next audio for the device into out (room for MaxFill() frames):
    // a block when one is queued, else what is there and a piece of
    // concealment. Returns the frames written; 0 when nothing is to be
    // played (not started, or the stream ran dry and stopped).
    size_t Fill(int16_t* out, Time now);
    size_t MaxFill() const { return BlockFrames + LeadFrames + ChunkFrames; }

    // What the buffer adds to the delay of today's direct playback: the
    // average time blocks waited beyond the device's own margin, in ms.
    double AddedDelayMs() const;
    struct TStats {
        uint64_t ConcealedFrames = 0; // played in place of audio that had not come
        uint64_t TrimmedFrames = 0;   // given back on a calm link
        uint64_t DroppedFrames = 0;   // of old queues cut at once
        uint64_t Gaps = 0;            // times the device asked and nothing was there
    };
    const TStats& Stats() const { return Counters; }

    // The rules, in ms.
    static constexpr double SafetyMs = 2;          // kept between arrival and deadline
    static constexpr double HysteresisMs = 8;      // spare time tolerated before giving it back
    static constexpr double CalmMs = 4000;         // how long the link must be calm for that
    static constexpr double ChunkMs = 10;          // concealment piece while waiting
    static constexpr size_t DirectQueueBlocks = 8; // the most queued with smoothing off

private:
    struct TArrival {
        Time At;
        double SpareMs;
    };
    void Forget(Time now);
    double MinSpareMs() const;
    void ShiftSpares(double ms);
    void Take(int16_t* out, size_t frames);
    size_t Trim(int16_t* out, Time now);
    double Ms(size_t frames) const { return 1000.0 * static_cast<double>(frames) / Rate; }
    size_t Frames(double ms) const { return static_cast<size_t>(ms * Rate / 1000.0); }

    uint32_t Rate = 8000;
    uint16_t Channels = 1;
    size_t BlockFrames = 1920;
    size_t LeadFrames = 80;
    size_t ChunkFrames = 80;
    double MarginMs = 5;
    bool Playing = false;
    bool Smooth = true;
    std::vector<int16_t> Fifo;
    size_t Head = 0; // first queued sample of Fifo
    std::deque<TArrival> Arrivals;
    TLossConcealer Concealer;
    TStats Counters;
};
