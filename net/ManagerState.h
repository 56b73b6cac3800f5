// The local user's activity byte, announced in every discovery datagram.
#pragma once

#include <cstdint>

namespace ManagerState {
constexpr uint8_t Idle = 255;
constexpr uint8_t Ringing = 2;
constexpr uint8_t TalkingAlias = 3; // never set; handled like Talking
constexpr uint8_t Busy = 5;
constexpr uint8_t Talking = 6;
constexpr uint8_t Speaker = 7;
constexpr uint8_t Listener = 8;
constexpr uint8_t Absent = 9;
constexpr uint8_t Autoresponding = 10;
constexpr uint8_t ConferenceOwner = 11;
constexpr uint8_t ConferenceMember = 12;
} // namespace ManagerState
