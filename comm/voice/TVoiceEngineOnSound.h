// The audio engine as talk, radio and conference drive it: TSound's voice
// streams, set up with voice's endpoints (as sockets of the sound layer)
// and whom each stream is with; the streams code, measure, gate, send and
// take their datagrams themselves.
#pragma once

#include "comm/voice/IVoiceEngine.h"
#include "comm/voice/TEndpointSocket.h"
#include "sound/IVoiceSocket.h"
#include "sound/TDirectSound.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TQVMan;
class TSound;
class TVoicePlayout;
class TVoiceServices;

class TVoiceEngineOnSound : public IVoiceEngine {
public:
    TVoiceEngineOnSound(TSound& sound, TQVMan& man);

    // The endpoints the streams use; set once the voice link exists.
    void SetLink(TVoiceServices* link) { Link = link; }
    // The latest playback stream's playout, which reports what the buffer
    // did; nullptr before the first.
    std::shared_ptr<const TVoicePlayout> LastPlayout();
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

private:
    // The microphone's clean-ups for the stream being set up, as the
    // options choose them; a listener only plays and needs none.
    void StartProcessing(ManagerState managerState);
    // Once the last voice stream has ended, the processor goes with it.
    void StopProcessingWhenIdle();

    // Whom a stream that starts now is with: the partner as it is now (the
    // GUI thread changes the link's text whenever it likes; a stream keeps
    // the copy it started with), and everybody where our state says so.
    TVoiceRoute SendingRoute() const;
    TVoiceRoute HearingRoute() const;
    uint32_t Partner() const;

    TSound& Sound;
    TQVMan& Man;
    TVoiceServices* Link = nullptr;
    TEndpointSocket VoiceSocket;
    std::array<TEndpointSocket, TDirectSound::SlotCount> MemberSockets;
};
