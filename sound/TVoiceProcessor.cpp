#include "sound/TVoiceProcessor.h"

#include "sound/SampleWidth.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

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

constexpr auto SteadyNoiseLevel = webrtc::NoiseSuppression::kHigh;
constexpr auto MovingNoiseLevel = webrtc::NoiseSuppression::kLow;
constexpr auto QuietRoomLevel = webrtc::NoiseSuppression::kModerate;
// Where the background moves like speech the suppressor's output is mixed
// with the microphone as it came: even at its mildest it cuts into the
// talker's syllables along with the babble (at 16 kHz the talker's envelope
// came out less like the talker's than with no suppression at all).
constexpr double MovingNoiseWeight = 0.6;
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
    Module.reset();
    Echo.clear();
    Running = false;
    if (!choice.Any() || !Supports(rateHz) || (channels != 1 && channels != 2) ||
        (bits != 8 && bits != 16))
        return false;
    if (choice.NoiseSuppression) {
        std::unique_ptr<webrtc::AudioProcessing> module(webrtc::AudioProcessing::Create());
        if (!module)
            return false;
        bool ok = module->echo_cancellation()->Enable(false) == 0;
        ok = ok && module->gain_control()->Enable(false) == 0;
        ok = ok && module->noise_suppression()->set_level(MovingNoiseLevel) == 0;
        ok = ok && module->noise_suppression()->Enable(true) == 0;
        if (!ok)
            return false;
        Module = std::move(module);
        NoiseKind = TNoiseKind();
        NoiseLevel = static_cast<int>(MovingNoiseLevel);
        SuppressionWeight = 0;
        Unsuppressed.clear();
    }
    if (choice.AutomaticGain)
        Gain.emplace();
    else
        Gain.reset();
    Rate = rateHz;
    Channels = channels;
    Bits = bits;
    if (choice.EchoCancellation)
        for (uint16_t c = 0; c < channels; ++c)
            Echo.push_back(
                std::make_unique<TEchoStage>(rateHz, rateHz / 100, rateHz * EchoSpanMs / 1000));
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
    Module.reset();
    Echo.clear();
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
    if (!Running || Echo.empty() || length == 0)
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

void TVoiceProcessor::CleanFrame(int64_t at, int16_t* samples) {
    const size_t perChannel = Rate / 100;
    if (!Echo.empty()) {
        int16_t far[MaxFrameSamples / 2];
        int16_t channel[MaxFrameSamples / 2];
        Far.Read(at, far, perChannel);
        for (uint16_t c = 0; c < Channels; ++c) {
            for (size_t i = 0; i < perChannel; ++i)
                channel[i] = samples[i * Channels + c];
            Echo[c]->Process(far, channel);
            for (size_t i = 0; i < perChannel; ++i)
                samples[i * Channels + c] = channel[i];
        }
    }
    int16_t heard[MaxFrameSamples];
    std::copy(samples, samples + FrameSamples(), heard);
    if (Module) {
        // Babble is let through more than a steady noise: suppressing it
        // hard cuts the talker's own syllables with it.
        double power = 0;
        for (size_t i = 0; i < FrameSamples(); ++i)
            power += double(samples[i]) * samples[i];
        NoiseKind.Frame(power / static_cast<double>(FrameSamples()));
        // Until the background is known, the mildest: a talker who speaks
        // from the first moment must not be taken for the room's noise.
        const auto level = !NoiseKind.Known()   ? MovingNoiseLevel
                           : NoiseKind.Quiet()  ? QuietRoomLevel
                           : NoiseKind.Steady() ? SteadyNoiseLevel
                                                : MovingNoiseLevel;
        if (static_cast<int>(level) != NoiseLevel &&
            Module->noise_suppression()->set_level(level) == 0)
            NoiseLevel = static_cast<int>(level);
        webrtc::AudioFrame audio;
        audio.sample_rate_hz_ = static_cast<int>(Rate);
        audio.num_channels_ = Channels;
        audio.samples_per_channel_ = perChannel;
        std::memcpy(audio.data_, samples, FrameSamples() * 2);
        if (Module->ProcessStream(&audio) == webrtc::AudioProcessing::kNoError)
            BlendNoiseSuppression(audio.data_, samples);
    }
    if (Gain)
        Gain->Frame(heard, samples, FrameSamples());
}

// The suppressor takes its first seconds for the room's noise, whatever they
// hold, and a talker who speaks from the first moment would lose to it: its
// output is faded in over those seconds from the microphone as it came
// (held back by as much as the suppressor holds it). In a room with hardly
// any background it has nothing to take away but the talker's softest
// sounds, and is faded out again; in babble it is only partly faded in.
void TVoiceProcessor::BlendNoiseSuppression(const int16_t* suppressed, int16_t* samples) {
    const size_t n = FrameSamples();
    const double target = NoiseKind.Quiet()                          ? 0.0
                          : NoiseKind.Known() && !NoiseKind.Steady() ? MovingNoiseWeight
                                                                     : 1.0;
    const double step = 1.0 / SuppressionRampFrames;
    const double from = SuppressionWeight;
    const double to = std::clamp(target, from - step, from + step);
    SuppressionWeight = to;
    const size_t delay = Rate == 32000 ? 196 * Channels : Rate * 6 / 1000 * Channels;
    for (size_t i = 0; i < n; ++i) {
        Unsuppressed.push_back(samples[i]);
        const int16_t raw = Unsuppressed.size() > delay ? Unsuppressed.front() : int16_t{0};
        if (Unsuppressed.size() > delay)
            Unsuppressed.pop_front();
        const double w = from + (to - from) * static_cast<double>(i + 1) / static_cast<double>(n);
        samples[i] = w >= 1.0
                         ? suppressed[i]
                         : static_cast<int16_t>(std::lround(w * suppressed[i] + (1 - w) * raw));
    }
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
