#include "comm/manager/TMeterLevels.h"

namespace LevelMeter {

uint8_t InputLevelFor(ManagerState state, uint8_t inLevel) {
    switch (state) {
    case ManagerState::Talking:
    case ManagerState::Listener:
    case ManagerState::ConferenceOwner:
    case ManagerState::ConferenceMember:
        return inLevel;
    default:
        return 127;
    }
}

uint8_t OutputLevelFor(ManagerState state, uint8_t outLevel) {
    switch (state) {
    case ManagerState::Talking:
    case ManagerState::Speaker:
    case ManagerState::ConferenceOwner:
    case ManagerState::ConferenceMember:
        return outLevel;
    default:
        return 127;
    }
}

} // namespace LevelMeter
