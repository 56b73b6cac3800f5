// The audio engine as talk, radio and conference drive it: TSound with the
// voice block handlers, which read the manager's state, partner and voice
// endpoints through this object.
#pragma once

#include "comm/voice/IVoiceBlockContext.h"
#include "comm/voice/IVoiceEngine.h"
#include "comm/voice/TVoiceBlockHandlers.h"

#include <atomic>
#include <cstdint>
#include <functional>

class TQVMan;
class TSound;
class TVoiceServices;

class TVoiceEngineOnSound : public IVoiceEngine, public IVoiceBlockContext {
public:
    TVoiceEngineOnSound(TSound& sound, TQVMan& man);

    // The endpoints the handlers use; set once the voice link exists.
    void SetLink(TVoiceServices* link) { Link = link; }
    // The block handlers, whose playout reports what the buffer did.
    TVoiceBlockHandlers& VoiceHandlers() { return Handlers; }
    // The warning beep; the front end decides how it sounds.
    std::function<void()> OnBeep;

    // IVoiceEngine
    void ApplyQuality(uint8_t quality, ManagerState managerState) override;
    bool OutputSupportsRate(uint8_t rateIndex) override;
    void SelectOutputDevice(unsigned index) override;
    void SelectInputDevice(unsigned index) override;
    void StartPlayStream() override;
    void StartCaptureStream() override;
    void PausePlay(bool pause) override;
    void PauseCapture(bool pause) override;
    void StopPlay() override;
    void StopCapture() override;
    void WaitPlayStopped() override;
    void WaitCaptureStopped() override;
    bool PlayRunning() override;
    bool CaptureRunning() override;
    void StreamWaveFile(const std::string& path) override;
    void StopFileStream() override;
    void OpenConferenceOutput() override;
    void StartMemberStream(uint8_t slot) override;
    void StopMemberStream(uint8_t slot) override;
    void StopAllMemberStreams() override;
    void WaitMemberStream(uint8_t slot) override;
    void WaitMemberStreams() override;
    void PlayLoop(const std::string& path) override;
    void Beep() override;

    // IVoiceBlockContext, read by the audio threads
    ManagerState State() const override;
    std::string PartnerAddress() const override;
    TUDPServer* VoiceEndpoint() override;
    TUDPServer* MemberEndpoint(uint8_t slot) override;
    uint8_t VoiceBaffle() const override;
    bool SmoothPlayback() const override;
    void SetOutLevel(uint8_t level) override;
    void SetInLevel(uint8_t level) override;
    void VoiceHeard(int slot) override;

private:
    // The microphone's clean-ups for the stream being set up, as the
    // options choose them; a listener only plays and needs none.
    void StartProcessing(ManagerState managerState);
    // Once the last voice stream has ended, the processor goes with it.
    void StopProcessingWhenIdle();

    // The partner as the streams were started with it: the GUI thread
    // changes the manager's text whenever it likes, the audio threads read
    // this copy.
    void PublishPartner();

    TSound& Sound;
    TQVMan& Man;
    TVoiceServices* Link = nullptr;
    TVoiceBlockHandlers Handlers;
    std::atomic<uint32_t> StreamPartner{0}; // IPv4, network order; 0 none
};
