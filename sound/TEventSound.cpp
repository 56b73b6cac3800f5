#include "sound/TEventSound.h"

#include "platform/AppPaths.h"
#include "platform/audio/TPcmClip.h"
#include "sound/DeviceSilence.h"

#include <algorithm>

TEventSound::~TEventSound() {
    Stop();
}

void TEventSound::Stop() {
    StopFlag = true;
    if (Player.joinable())
        Player.join();
    StopFlag = false;
}

void TEventSound::PlayAsync(const std::string& path, bool loop) {
    // Runs before the checks, so an empty path just silences the current sound.
    Stop();
    if (!Backend || path.empty())
        return;
    Running = true;
    Player = std::thread(&TEventSound::Play, this, AppPaths::Resolve(path), loop);
}

void TEventSound::Play(std::string path, bool loop) {
    TPcmClip clip;
    std::unique_ptr<TAudioOutputStream> out;
    // A sound that cannot be played is simply not heard, as with the system
    // player: event sounds never bring up an error box.
    if (clip.Load(path) && !clip.Data.empty()) {
        const uint32_t chunk =
            std::max<uint32_t>(1, clip.Format.SamplesPerSec / 10) * clip.Format.BlockAlign;
        if (Backend->OpenOutputFor(TAudioUse::Event, 0, clip.Format, chunk, out) == AudioOk) {
            const uint32_t timeout = std::max<uint32_t>(1000, clip.Format.DurationMs(chunk) * 40);
            do {
                for (size_t at = 0; at < clip.Data.size() && !StopFlag; at += chunk) {
                    const size_t n = std::min<size_t>(chunk, clip.Data.size() - at);
                    if (out->Write(clip.Data.data() + at, n) != AudioOk)
                        StopFlag = true;
                    out->WaitForFreeBlock(timeout);
                }
            } while (loop && !StopFlag);
            if (!StopFlag)
                DrainThroughSilence(*out, clip.Format, timeout);
            out->Reset();
        }
    }
    out.reset();
    Running = false;
}
