#pragma once
// Shared by the fuzz targets that run the voice handlers without a card.

#include "comm/voice/IVoiceEngine.h"

#include <cstdint>
#include <string>

// An audio engine with no device: every stream starts and stops at once.
struct TSilentVoiceEngine final : IVoiceEngine {
    void ApplyQuality(std::uint8_t, ManagerState) override {}
    bool OutputSupportsRate(std::uint8_t) override { return true; }
    void SelectOutputDevice(unsigned) override {}
    void SelectInputDevice(unsigned) override {}
    void StartPlayStream() override {}
    void StartCaptureStream() override {}
    void PausePlay(bool) override {}
    void PauseCapture(bool) override {}
    void StopPlay() override {}
    void StopCapture() override {}
    void WaitPlayStopped() override {}
    void WaitCaptureStopped() override {}
    bool PlayRunning() override { return false; }
    bool CaptureRunning() override { return false; }
    void StreamWaveFile(const std::string&) override {}
    void StopFileStream() override {}
    void OpenConferenceOutput() override {}
    void StartMemberStream(std::uint8_t) override {}
    void StopMemberStream(std::uint8_t) override {}
    void StopAllMemberStreams() override {}
    void WaitMemberStream(std::uint8_t) override {}
    void WaitMemberStreams() override {}
    void PlayLoop(const std::string&) override {}
    void Beep() override {}
};
