// Radio: one speaker sends every block to the broadcast addresses, any
// number of listeners play what arrives on the radio port. Nobody keeps a
// list of listeners; their commands only change icons.
#pragma once

#include "net/CommandBlock.h"

#include <cstdint>
#include <string>

class TVoiceServices;

class TQVRadio {
public:
    static constexpr int SpeakerGlyph = 11;
    static constexpr int ListenerGlyph = 9;

    explicit TQVRadio(TVoiceServices& voice) : Voice(voice) {}

    // Idle: shows the radio menu; speaker or listener: ends that role.
    void RadioToggle();
    void StartSpeaker();
    void StartListener();
    // A speaker announced a new quality while we listen.
    void RestartListener(uint8_t quality);

    void OnCreateSpeaker(CommandBlock& block);
    void OnDeleteSpeaker(CommandBlock& block);
    // The speaker stopped, by its word or by leaving the network.
    void SpeakerGone(const std::string& sender);
    void OnAddListener(CommandBlock& block);
    void OnRemoveListener(CommandBlock& block);

    // At exit: a listener's playback is stopped; nothing is sent.
    void EndSessions();

private:
    TVoiceServices& Voice;
    int SavedGlyph = -1;
};
