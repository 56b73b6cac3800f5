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
    Stop();
    if (!choice.Any() || !Supports(rateHz) || (channels != 1 && channels != 2) ||
        (bits != 8 && bits != 16))
        return false;
    // The echo path is not known ahead: a block waits on the speaker and one
    // more in the microphone, so let the canceller find the delay itself and
    // give it the longer filter for it.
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
    DelayMs = static_cast<int>(std::min<uint32_t>(blockMs, 500));
    return true;
}

void TVoiceProcessor::Stop() {
    Module.reset();
}

// Cuts a block into 10 ms frames of 16-bit samples and hands each to
// `frame`, writing what it leaves back into the block. A tail shorter than
// one frame (block sizes are whole frames at the rates we take) passes as it
// came.
template <class Frame>
void TVoiceProcessor::EachFrame(uint8_t* block, uint32_t length, Frame frame) {
    webrtc::AudioFrame audio;
    audio.sample_rate_hz_ = static_cast<int>(Rate);
    audio.num_channels_ = Channels;
    audio.samples_per_channel_ = Rate / 100;
    const size_t samples = audio.samples_per_channel_ * Channels;
    const size_t frameBytes = samples * (Bits / 8);
    for (uint32_t at = 0; at + frameBytes <= length; at += static_cast<uint32_t>(frameBytes)) {
        uint8_t* bytes = block + at;
        if (Bits == 16) {
            std::memcpy(audio.data_, bytes, frameBytes);
        } else {
            for (size_t i = 0; i < samples; ++i)
                audio.data_[i] = Sample8To16(bytes[i]);
        }
        if (!frame(audio))
            continue;
        if (Bits == 16) {
            std::memcpy(bytes, audio.data_, frameBytes);
        } else {
            for (size_t i = 0; i < samples; ++i)
                bytes[i] = Sample16To8(audio.data_[i]);
        }
    }
}

void TVoiceProcessor::Played(const uint8_t* block, uint32_t length) {
    if (!Module)
        return;
    // The far end is only listened to; EachFrame's write-back is skipped.
    EachFrame(const_cast<uint8_t*>(block), length, [this](webrtc::AudioFrame& audio) {
        Module->AnalyzeReverseStream(&audio);
        return false;
    });
}

void TVoiceProcessor::Captured(uint8_t* block, uint32_t length) {
    if (!Module)
        return;
    EachFrame(block, length, [this](webrtc::AudioFrame& audio) {
        Module->set_stream_delay_ms(DelayMs);
        return Module->ProcessStream(&audio) == webrtc::AudioProcessing::kNoError;
    });
}
