#pragma once
// The audio engine of the process: device lists and selection, the
// playback and capture streams on threads of their own, WAV files played,
// recorded and streamed, the conference mixer and the event sounds.
#include "platform/audio/TAudioDevice.h"
#include "platform/audio/TWaveFormat.h"
#include "sound/TBaseSound.h"
#include "sound/TDirectSound.h"
#include "sound/TRunFlag.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class TSound {
public:
    using BlockCallback = TBaseSound::BlockCallback;

    TSound();
    ~TSound();
    TSound(const TSound&) = delete;
    TSound& operator=(const TSound&) = delete;

    // The sound card; chosen once at start, before any stream runs.
    void SetBackend(std::unique_ptr<TAudioBackend> backend);
    TAudioBackend* Backend() const { return Card.get(); }

    TDirectSound DirectSound;
    TBaseSound BaseSound;
    std::map<uint16_t, std::string> MapWaveFormats;
    TWaveFormat PlayFormat;
    TWaveFormat CaptureFormat;
    bool Stereo = false;
    bool Is16Bit = false;
    uint32_t BlockSize = 5120;
    unsigned OutputDevice = 0;
    unsigned InputDevice = 0;
    std::vector<std::string> OutputDevices;
    std::vector<std::string> InputDevices;
    bool SoundCardPresent = false;
    TRunFlag Playing;
    TRunFlag Capturing;
    TRunFlag FileStreaming;
    std::atomic<bool> FileStreamStop{false};

    bool EnumerateDevices();
    void SelectOutputDevice(unsigned index);
    void SelectInputDevice(unsigned index);
    void SetBlockUnits(uint32_t units);

    void StartPlayStream(BlockCallback callback);
    void StartCaptureStream(BlockCallback callback);
    void PausePlay(bool pause);
    void PauseCapture(bool pause);
    void StopPlay();
    void StopCapture();
    void WaitPlayStopped();
    void WaitCaptureStopped();

    // Raw stream helpers for WAV files: the engine's own file threads.
    // `play` runs on the playing flag, `record` on the capturing flag.
    void StartPlayThread(std::function<std::string()> body);
    void StartCaptureThread(std::function<std::string()> body);

private:
    void Launch(std::thread& slot, TRunFlag& flag, std::function<std::string()> body);

    std::unique_ptr<TAudioBackend> Card;
    std::thread PlayThread;
    std::thread CaptureThread;
};
