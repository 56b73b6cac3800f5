// The audio operations that talk, radio and conference drive. The engine
// adapter on TSound implements them with the sound layer's voice streams; unit
// tests use a recording fake, so every protocol decision is checked without
// a sound card.
#pragma once

#include "net/ManagerState.h"

#include <cstdint>
#include <string>

class IVoiceEngine {
public:
    virtual ~IVoiceEngine() = default;

    // Formats, codecs and block size for the stream `managerState` is about
    // to run; only while no stream runs.
    virtual void ApplyQuality(uint8_t quality, ManagerState managerState) = 0;
    // Whether this machine's output device plays the rate index.
    virtual bool OutputSupportsRate(uint8_t rateIndex) = 0;

    virtual void SelectOutputDevice(unsigned index) = 0;
    virtual void SelectInputDevice(unsigned index) = 0;
    // The voice streams: playback hears the partner (anyone, for a
    // listener), capture sends to it (every target, for a speaker or a
    // conference), as the state is when they start.
    virtual void StartPlayStream() = 0;
    virtual void StartCaptureStream() = 0;
    virtual void PausePlay(bool pause) = 0;
    virtual void PauseCapture(bool pause) = 0;
    virtual void StopPlay() = 0;
    virtual void StopCapture() = 0;
    virtual void WaitPlayStopped() = 0;
    virtual void WaitCaptureStopped() = 0;
    virtual bool PlayRunning() = 0;
    virtual bool CaptureRunning() = 0;

    // Sends the file as the capture stream would, at the file's own pace, on the
    // calling thread; returns when it ends or StopFileStream is called.
    virtual void StreamWaveFile(const std::string& path) = 0;
    virtual void StopFileStream() = 0;

    // Conference playback: one looping buffer per slot, mixed on the
    // output; a slot's stream reads its member endpoint.
    virtual void OpenConferenceOutput() = 0;
    virtual void StartMemberStream(uint8_t slot) = 0;
    virtual void StopMemberStream(uint8_t slot) = 0;
    virtual void StopAllMemberStreams() = 0;
    virtual void WaitMemberStream(uint8_t slot) = 0;
    // Waits for every slot stream, then closes the conference output.
    virtual void WaitMemberStreams() = 0;

    // The ring: the event sound in a loop until the event sounds stop.
    virtual void PlayLoop(const std::string& path) = 0;
    // The system warning beep.
    virtual void Beep() = 0;
};
