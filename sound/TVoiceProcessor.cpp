#include "sound/TVoiceProcessor.h"

#include "sound/SampleWidth.h"

#include <webrtc/modules/audio_processing/include/audio_processing.h>
#include <webrtc/modules/interface/module_common_types.h>

#include <algorithm>
#include <cstring>

TVoiceProcessor::TVoiceProcessor() = default;
TVoiceProcessor::~TVoiceProcessor() = default;

bool TVoiceProcessor::Supports(uint32_t rateHz) {
    return rateHz == 8000 || rateHz == 16000 || rateHz == 32000;
}

bool TVoiceProcessor::Start(uint32_t rateHz, uint16_t channels, uint16_t bits, uint32_t blockMs,
                            const TVoiceProcessing& choice) {
    std::lock_guard g(Lock);
    Module.reset();
    if (!choice.Any() || !Supports(rateHz) || (channels != 1 && channels != 2) ||
        (bits != 8 && bits != 16))
        return false;
    // The frames reach the module dated by when they sound and were heard,
    // but a real card adds buffering of its own that nobody reports: let the
    // canceller find what is left of the delay itself, with the longer
    // filter for it.
    webrtc::Config config;
    config.Set<webrtc::DelayAgnostic>(new webrtc::DelayAgnostic(true));
    config.Set<webrtc::ExtendedFilter>(new webrtc::ExtendedFilter(true));
    // The experimental gain control drives an analog microphone level we do
    // not hand it; the digital one works on the samples alone.
    config.Set<webrtc::ExperimentalAgc>(new webrtc::ExperimentalAgc(false));
    std::unique_ptr<webrtc::AudioProcessing> module(webrtc::AudioProcessing::Create(config));
    if (!module)
        return false;
    bool ok = module->echo_cancellation()->Enable(choice.EchoCancellation) == 0;
    ok = ok && module->echo_cancellation()->set_suppression_level(
                   webrtc::EchoCancellation::kHighSuppression) == 0;
    ok = ok && module->noise_suppression()->set_level(webrtc::NoiseSuppression::kHigh) == 0;
    ok = ok && module->noise_suppression()->Enable(choice.NoiseSuppression) == 0;
    ok = ok && module->gain_control()->set_mode(webrtc::GainControl::kAdaptiveDigital) == 0;
    ok = ok && module->gain_control()->Enable(choice.AutomaticGain) == 0;
    if (!ok)
        return false;
    Module = std::move(module);
    Rate = rateHz;
    Channels = channels;
    Bits = bits;
    // Room for what playback queues ahead, with a second to spare.
    const size_t frames = std::max<size_t>(100, blockMs / 10 * 4) + 100;
    FarSamples.assign(frames * FrameSamples(), 0);
    FarTimes.assign(frames, Clock::time_point{});
    FarHead = FarCount = 0;
    FarPartial.clear();
    NextPlayStart = Clock::time_point{};
    return true;
}

void TVoiceProcessor::Stop() {
    std::lock_guard g(Lock);
    Module.reset();
}

bool TVoiceProcessor::Active() const {
    std::lock_guard g(Lock);
    return Module != nullptr;
}

void TVoiceProcessor::SetClock(std::function<Clock::time_point()> now) {
    std::lock_guard g(Lock);
    Now = std::move(now);
}

void TVoiceProcessor::ToSamples(const uint8_t* bytes, int16_t* samples) const {
    const size_t n = FrameSamples();
    if (Bits == 16) {
        std::memcpy(samples, bytes, n * 2);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        samples[i] = Sample8To16(bytes[i]);
}

void TVoiceProcessor::FromSamples(const int16_t* samples, uint8_t* bytes) const {
    const size_t n = FrameSamples();
    if (Bits == 16) {
        std::memcpy(bytes, samples, n * 2);
        return;
    }
    for (size_t i = 0; i < n; ++i)
        bytes[i] = Sample16To8(samples[i]);
}

void TVoiceProcessor::KeepFarFrame(const uint8_t* bytes, Clock::time_point at) {
    const size_t slots = FarTimes.size();
    if (FarCount == slots) { // nobody captures: the oldest is of no use
        FarHead = (FarHead + 1) % slots;
        --FarCount;
    }
    const size_t slot = (FarHead + FarCount) % slots;
    ToSamples(bytes, FarSamples.data() + slot * FrameSamples());
    FarTimes[slot] = at;
    ++FarCount;
}

// Playback hands the device pieces of any length; the module takes whole
// frames, so the end of a piece waits for the start of the next.
void TVoiceProcessor::Played(const uint8_t* block, uint32_t length) {
    std::lock_guard g(Lock);
    if (!Module || length == 0)
        return;
    const size_t frameBytes = FrameBytes();
    const double bytesPerUs = Rate * Channels * (Bits / 8) / 1e6;
    const auto offset = [&](size_t bytes) {
        return std::chrono::microseconds(static_cast<int64_t>(bytes / bytesPerUs));
    };
    // The piece sounds once what was queued before it has played.
    const Clock::time_point now = Now ? Now() : Clock::now();
    const Clock::time_point start = std::max(now, NextPlayStart);
    size_t off = 0;
    if (!FarPartial.empty()) {
        off = std::min<size_t>(frameBytes - FarPartial.size(), length);
        FarPartial.insert(FarPartial.end(), block, block + off);
        if (FarPartial.size() < frameBytes) {
            NextPlayStart = start + offset(length);
            return;
        }
        KeepFarFrame(FarPartial.data(), start - offset(frameBytes - off));
        FarPartial.clear();
    }
    for (; off + frameBytes <= length; off += frameBytes)
        KeepFarFrame(block + off, start + offset(off));
    FarPartial.assign(block + off, block + length);
    NextPlayStart = start + offset(length);
}

void TVoiceProcessor::FeedFarEnd(Clock::time_point until) {
    webrtc::AudioFrame audio;
    audio.sample_rate_hz_ = static_cast<int>(Rate);
    audio.num_channels_ = Channels;
    audio.samples_per_channel_ = Rate / 100;
    while (FarCount > 0 && FarTimes[FarHead] <= until) {
        std::memcpy(audio.data_, FarSamples.data() + FarHead * FrameSamples(), FrameSamples() * 2);
        Module->AnalyzeReverseStream(&audio);
        FarHead = (FarHead + 1) % FarTimes.size();
        --FarCount;
    }
}

void TVoiceProcessor::Captured(uint8_t* block, uint32_t length) {
    std::lock_guard g(Lock);
    if (!Module)
        return;
    const size_t frameBytes = FrameBytes();
    const size_t frames = length / frameBytes;
    // The block was heard during the period that has just ended.
    const Clock::time_point now = Now ? Now() : Clock::now();
    Clock::time_point at = now - std::chrono::milliseconds(10 * frames);
    webrtc::AudioFrame audio;
    audio.sample_rate_hz_ = static_cast<int>(Rate);
    audio.num_channels_ = Channels;
    audio.samples_per_channel_ = Rate / 100;
    for (size_t f = 0; f < frames; ++f, at += std::chrono::milliseconds(10)) {
        FeedFarEnd(at);
        uint8_t* bytes = block + f * frameBytes;
        ToSamples(bytes, audio.data_);
        // The far end now reaches the module when it sounds: what is left
        // between them is the room's own path.
        Module->set_stream_delay_ms(0);
        if (Module->ProcessStream(&audio) == webrtc::AudioProcessing::kNoError)
            FromSamples(audio.data_, bytes);
    }
}
