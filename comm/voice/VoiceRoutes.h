// Whom a voice stream that starts now is with, by our activity: a call
// (and the autoresponder) sends to the partner alone and hears only it; a
// speaker and a conference's participants send to every target; a
// listener hears any speaker.
#pragma once

#include "net/ManagerState.h"
#include "sound/IVoiceSocket.h"

#include <cstdint>

namespace VoiceRoutes {

inline TVoiceRoute Sending(ManagerState state, uint32_t partner) {
    return {state == ManagerState::Speaker || state == ManagerState::ConferenceOwner ||
                state == ManagerState::ConferenceMember,
            partner};
}

inline TVoiceRoute Hearing(ManagerState state, uint32_t partner) {
    return {state != ManagerState::Talking, partner};
}

} // namespace VoiceRoutes
