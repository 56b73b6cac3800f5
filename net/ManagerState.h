// The local user's activity byte, announced in every discovery datagram.
// Any byte a peer sends is held as it came: the names are the states this
// program sets or acts on, and a byte outside them compares unequal to all.
#pragma once

#include <cstdint>

enum class ManagerState : std::uint8_t {
    Idle = 255,
    Ringing = 2,
    TalkingAlias = 3, // never set; handled like Talking
    Busy = 5,
    Talking = 6,
    Speaker = 7,
    Listener = 8,
    Absent = 9,
    Autoresponding = 10,
    ConferenceOwner = 11,
    ConferenceMember = 12,
};

// The byte as it goes on the wire and into the registry store.
constexpr std::uint8_t StateByte(ManagerState state) {
    return static_cast<std::uint8_t>(state);
}
