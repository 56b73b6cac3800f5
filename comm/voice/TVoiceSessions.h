// Talk, radio and conference together: one object per program that hooks
// their handlers into the manager, the auto phone-up into the main timer,
// and ends their links on the registry's events (a peer gone or announced
// idle, the user leaving). The front ends call its three
// parts for the buttons, menus and commands.
#pragma once

#include "comm/peers/TPeerEvents.h"
#include "comm/voice/TQVConference.h"
#include "comm/voice/TQVRadio.h"
#include "comm/voice/TQVTalk.h"
#include "comm/voice/TVoiceServices.h"

#include <array>
#include <cstdint>
#include <string>

class TVoiceSessions {
public:
    TVoiceSessions(TQVMan& man, IVoiceEngine& engine, TMainTimer* timer, IGuiDispatcher* gui);
    ~TVoiceSessions();
    TVoiceSessions(const TVoiceSessions&) = delete;
    TVoiceSessions& operator=(const TVoiceSessions&) = delete;

    TVoiceServices Context;
    TQVTalk Talk;
    TQVRadio Radio;
    TQVConference Conference;

    // Talk, then radio, then the conference, before the engine stops.
    void EndSessions();
    // A main timer step: peers that have fallen silent end their call or
    // leave the conference.
    void CheckPeers();

private:
    void RegisterHandlers();
    void PeerSeen(const TPeerSeen& seen);
    // The peer is gone, or idle: whatever link we have with it ends as its
    // own word would end it.
    void EndLinkWith(const std::string& address);

    std::array<uint32_t, 3> Subscriptions{};
};
