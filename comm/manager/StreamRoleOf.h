#pragma once
// What the stream that the manager's state is about to run is for.
#include "net/ManagerState.h"
#include "sound/TStreamRole.h"

inline TStreamRole StreamRoleOf(ManagerState managerState) {
    switch (managerState) {
    case ManagerState::ConferenceOwner:
    case ManagerState::ConferenceMember:
        return TStreamRole::Conference;
    case ManagerState::Speaker:
    case ManagerState::Listener:
        return TStreamRole::Radio;
    default:
        return TStreamRole::Talk;
    }
}
