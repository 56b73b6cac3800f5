// Starts an event sound without waiting, or stops the one that plays. The
// audio engine fills this in; without it event sounds are silent.
#pragma once

#include <string>

class IEventSoundPlayer {
public:
    virtual ~IEventSoundPlayer() = default;
    // path as stored in the settings (Windows form, maybe relative).
    virtual void PlayAsync(const std::string& path) = 0;
    virtual void Stop() = 0;
};

// The ten event sound slots, in the order the settings keep them.
enum class SoundSlot {
    Entry = 0,
    Exit,
    Message,
    ReceiveMsg,
    Ringin,
    Busy,
    CreateSpeaker,
    DeleteSpeaker,
    Absent,
    ComeBack,
};
