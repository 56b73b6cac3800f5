// Event sounds played by the audio engine's player.
#pragma once

#include "comm/peers/IEventSoundPlayer.h"
#include "sound/TEventSound.h"

class TEngineEventSounds final : public IEventSoundPlayer {
public:
    explicit TEngineEventSounds(TEventSound& player) : Player(player) {}
    void PlayAsync(const std::string& path) override { Player.PlayAsync(path); }
    void Stop() override { Player.Stop(); }

private:
    TEventSound& Player;
};
