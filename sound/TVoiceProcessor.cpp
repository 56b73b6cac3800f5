#include "sound/TVoiceProcessor.h"

#include "sound/SampleWidth.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// How far back an echo may come from after the moment its far end sounded:
// the room's own path and whatever buffering a card adds without telling.
// A longer filter learns a room more slowly, and the first seconds of a
// call are when an echo is most likely to be heard.
constexpr uint32_t EchoSpanMs = 150;
// How far the dating of the microphone may be off before it is moved.
constexpr int64_t DatingToleranceMs = 2;

// How deep noise suppression may go (amplitude): deep for a steady noise,
// mild for one that moves like speech, between the two in a quiet room.
constexpr float SteadyNoiseFloor = 0.125f; // -18 dB
constexpr float MovingNoiseFloor = 0.5f;   // -6 dB
constexpr float QuietRoomFloor = 0.25f;    // -12 dB
// Three seconds, in frames of 10 ms.
constexpr size_t SuppressionRampFrames = 300;

} // namespace

TVoiceProcessor::TVoiceProcessor() = default;
TVoiceProcessor::~TVoiceProcessor() = default;

bool TVoiceProcessor::Supports(uint32_t rateHz) {
    return rateHz == 8000 || rateHz == 16000 || rateHz == 32000;
}

bool TVoiceProcessor::Start(uint32_t rateHz, uint16_t channels, uint16_t bits, uint32_t blockMs,
                            const TVoiceProcessing& choice) {
    std::lock_guard g(Lock);
    Cleanups.clear();
    Running = false;
    if (!choice.Any() || !Supports(rateHz) || (channels != 1 && channels != 2) ||
        (bits != 8 && bits != 16))
        return false;
    EchoOn = choice.EchoCancellation;
    NoiseOn = choice.NoiseSuppression;
    NoiseKind = TNoiseKind();
    SuppressionDepth = 0;
    if (choice.AutomaticGain)
        Gain.emplace();
    else
        Gain.reset();
    Rate = rateHz;
    Channels = channels;
    Bits = bits;
    if (EchoOn || NoiseOn)
        for (uint16_t c = 0; c < channels; ++c)
            Cleanups.push_back(std::make_unique<TChannelCleanup>(rateHz, EchoOn, NoiseOn,
                                                                 rateHz * EchoSpanMs / 1000));
    // Room for what playback queues ahead, with a second to spare.
    Far.Reset(static_cast<size_t>(rateHz) * (std::max<uint32_t>(1000, blockMs * 4) + 1000) / 1000);
    HaveEpoch = false;
    NextPlayed = 0;
    HaveHeard = false;
    HeardCount = HeardOffset = 0;
    RecentAt = 0;
    Running = true;
    return true;
}

void TVoiceProcessor::Stop() {
    std::lock_guard g(Lock);
    Cleanups.clear();
    Gain.reset();
    Running = false;
}

bool TVoiceProcessor::Active() const {
    std::lock_guard g(Lock);
    return Running;
}

void TVoiceProcessor::SetClock(std::function<Clock::time_point()> now) {
    std::lock_guard g(Lock);
    Now = std::move(now);
}

int64_t TVoiceProcessor::SampleNow() {
    const Clock::time_point t = Now ? Now() : Clock::now();
    if (!HaveEpoch) { // both lines count from the first block either side hands in
        Epoch = t;
        HaveEpoch = true;
    }
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(t - Epoch).count();
    return us * static_cast<int64_t>(Rate) / 1000000;
}

void TVoiceProcessor::ToSamples(const uint8_t* bytes, int16_t* samples, size_t count) const {
    if (Bits == 16) {
        std::memcpy(samples, bytes, count * 2);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        samples[i] = Sample8To16(bytes[i]);
}

void TVoiceProcessor::FromSamples(const int16_t* samples, uint8_t* bytes, size_t count) const {
    if (Bits == 16) {
        std::memcpy(bytes, samples, count * 2);
        return;
    }
    for (size_t i = 0; i < count; ++i)
        bytes[i] = Sample16To8(samples[i]);
}

// Playback hands the device pieces of any length; each sounds once what was
// queued before it has played, or now when the device ran dry.
void TVoiceProcessor::Played(const uint8_t* block, uint32_t length) {
    std::lock_guard g(Lock);
    if (!Running || !EchoOn || length == 0)
        return;
    const size_t width = Bits / 8;
    const size_t frames = length / (width * Channels);
    const int64_t start = std::max(SampleNow(), NextPlayed);
    int16_t wide[MaxFrameSamples];
    int16_t mono[MaxFrameSamples / 2];
    const size_t step = MaxFrameSamples / 2;
    for (size_t done = 0; done < frames; done += step) {
        const size_t n = std::min(step, frames - done);
        ToSamples(block + done * width * Channels, wide, n * Channels);
        for (size_t i = 0; i < n; ++i) {
            int32_t sum = 0;
            for (uint16_t c = 0; c < Channels; ++c)
                sum += wide[i * Channels + c];
            mono[i] = static_cast<int16_t>(sum / Channels);
        }
        Far.Write(start + static_cast<int64_t>(done), mono, n);
    }
    NextPlayed = start + static_cast<int64_t>(frames);
}

// Until the background is known, the mildest: a talker who speaks from the
// first moment must not be taken for the room's noise. Babble is let
// through more than a steady noise: suppressing it hard cuts the talker's
// own syllables with it.
float TVoiceProcessor::NoiseFloor() const {
    return !NoiseKind.Known()   ? MovingNoiseFloor
           : NoiseKind.Quiet()  ? QuietRoomFloor
           : NoiseKind.Steady() ? SteadyNoiseFloor
                                : MovingNoiseFloor;
}

void TVoiceProcessor::CleanFrame(int64_t at, int16_t* samples) {
    const size_t perChannel = Rate / 100;
    const size_t n = FrameSamples();
    int16_t heard[MaxFrameSamples];
    if (!Cleanups.empty()) {
        int16_t far[MaxFrameSamples / 2] = {};
        if (EchoOn)
            Far.Read(at, far, perChannel);
        // The suppressor takes its first seconds for the room's noise,
        // whatever they hold, and a talker who speaks from the first moment
        // would lose to it: it is faded in over those seconds. In a room
        // with hardly any background it has nothing to take away but the
        // talker's softest sounds, and is faded out again.
        const float target = NoiseKind.Quiet() ? 0.0f : 1.0f;
        const float step = 1.0f / static_cast<float>(SuppressionRampFrames);
        SuppressionDepth = std::clamp(target, SuppressionDepth - step, SuppressionDepth + step);
        const float depth = SuppressionDepth;
        const float floor = NoiseFloor();
        int16_t channel[MaxFrameSamples / 2];
        int16_t channelHeard[MaxFrameSamples / 2];
        for (uint16_t c = 0; c < Channels; ++c) {
            for (size_t i = 0; i < perChannel; ++i)
                channel[i] = samples[i * Channels + c];
            Cleanups[c]->Process(far, channel, floor, depth, NoiseOn ? channelHeard : nullptr);
            for (size_t i = 0; i < perChannel; ++i) {
                samples[i * Channels + c] = channel[i];
                heard[i * Channels + c] = NoiseOn ? channelHeard[i] : channel[i];
            }
        }
    } else {
        std::copy(samples, samples + n, heard);
    }
    if (NoiseOn) {
        double power = 0;
        for (size_t i = 0; i < n; ++i)
            power += double(heard[i]) * heard[i];
        NoiseKind.Frame(power / static_cast<double>(n));
    }
    if (Gain)
        Gain->Frame(heard, samples, n);
}

void TVoiceProcessor::Captured(uint8_t* block, uint32_t length) {
    std::lock_guard g(Lock);
    if (!Running)
        return;
    const size_t frameBytes = FrameBytes();
    const size_t frames = length / frameBytes;
    const int64_t perChannel = Rate / 100;
    if (frames == 0)
        return;
    // The block was heard during the period that has just ended, or earlier
    // when the capture thread woke late: its samples follow the last
    // block's, so their place is the earliest that the recent blocks'
    // arrivals allow. It moves only by more than a little, since every move
    // of the microphone against the far end costs the filter what it
    // learnt: down at once, up when no recent block came early enough (a
    // card slower than our clock). A step of more than a block is samples
    // that were never handed in (a pause, a lost period).
    const auto count = static_cast<int64_t>(length / (Bits / 8 * Channels));
    const int64_t offset = SampleNow() - count - HeardCount;
    const int64_t tolerance = Rate * DatingToleranceMs / 1000;
    RecentOffsets[RecentAt++ % RecentOffsets.size()] = offset;
    const int64_t earliest = *std::min_element(
        RecentOffsets.begin(),
        RecentOffsets.begin() + static_cast<ptrdiff_t>(std::min(RecentAt, RecentOffsets.size())));
    if (!HaveHeard || offset > HeardOffset + count) {
        HeardOffset = RecentOffsets[0] = offset;
        RecentAt = 1;
    } else if (offset < HeardOffset - tolerance ||
               (RecentAt >= RecentOffsets.size() && earliest > HeardOffset + tolerance)) {
        HeardOffset = earliest;
    }
    HaveHeard = true;
    int64_t at = HeardOffset + HeardCount;
    HeardCount += count;
    int16_t samples[MaxFrameSamples];
    for (size_t f = 0; f < frames; ++f, at += perChannel) {
        uint8_t* bytes = block + f * frameBytes;
        ToSamples(bytes, samples, FrameSamples());
        CleanFrame(at, samples);
        FromSamples(samples, bytes, FrameSamples());
    }
}
