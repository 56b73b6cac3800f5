#pragma once
// Event sounds: one WAV file at a time played on output device 0, the
// system default (what the desktop's own sounds use), without waiting, once
// or in a loop (the ring), until it ends or is stopped. A new sound
// replaces the one that plays.
#include "platform/audio/TAudioDevice.h"

#include <atomic>
#include <string>
#include <thread>

class TEventSound {
public:
    ~TEventSound();
    void SetBackend(TAudioBackend* backend) { Backend = backend; }

    // path as the settings store it; resolved against the application folder.
    void PlayAsync(const std::string& path, bool loop = false);
    void Stop();
    bool IsPlaying() const { return Running; }

private:
    void Play(std::string path, bool loop);

    TAudioBackend* Backend = nullptr;
    std::thread Player;
    std::atomic<bool> StopFlag{false};
    std::atomic<bool> Running{false};
};
