#pragma once
// The manager's settings that the repository loads and saves. The manager
// owns one such record; the values here are the ones it starts with before
// any settings are read.

#include <cstdint>
#include <string>

struct QVManagerSettings {
    // Native path of the application folder, without a trailing separator.
    // The settings file, "Smiles.conf" and "Languages" are found through it.
    std::string AppDir;

    std::uint8_t TalkQualityFlags = 1;    // "AudioTalkState"
    std::uint8_t SpeakerQualityFlags = 1; // "AudioSpeakerState"
    // The microphone's clean-ups before encoding, our own keys beside the
    // quality bytes; a stream takes them when it is set up.
    bool EchoCancellation = true; // "EchoCancellation"
    bool NoiseSuppression = true; // "NoiseSuppression"
    bool AutomaticGain = true;    // "AutomaticGain"

    // Positions in the device lists, in the audio engine's enumeration order.
    std::int32_t TalkInSoundDevice = 0;
    std::int32_t TalkOutSoundDevice = 0;
    std::int32_t SpeakerInSoundDevice = 0;
    std::int32_t ListenerOutSoundDevice = 0;
    std::int32_t ConferenceInSoundDevice = 0;
    std::int32_t ConferenceOutSoundDevice = 0;

    bool AutoPhoneUp = true;
    std::int32_t AutoPhoneUpWaitTime = 10; // seconds

    // Calls, messages and chat lines shown by the desktop while the user
    // is elsewhere ("DesktopNotifications" in section "View").
    bool DesktopNotifications = true;

    // Received voice plays on a steady clock with an adaptive delay, and a
    // missing block is concealed ("SmoothPlayback" in "AudioQuality"); off,
    // each block plays as it arrives and a missing one is silence.
    bool SmoothPlayback = true;
};
