// Talk, radio and conference together: one object per program that hooks
// their handlers into the manager, the auto phone-up into the main timer
// and their exit steps into EndAllSessions. The front ends call its three
// parts for the buttons, menus and commands.
#pragma once

#include "comm/voice/TQVConference.h"
#include "comm/voice/TQVRadio.h"
#include "comm/voice/TQVTalk.h"
#include "comm/voice/TVoiceLink.h"

class TQVVoice {
public:
    TQVVoice(TQVMan& man, IVoiceEngine& engine, TMainTimer* timer, IGuiDispatcher* gui);
    ~TQVVoice();
    TQVVoice(const TQVVoice&) = delete;
    TQVVoice& operator=(const TQVVoice&) = delete;

    TVoiceLink Context;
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
};
