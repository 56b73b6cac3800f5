// Which picture a user list row shows for a peer's announced state.
#pragma once

#include "net/ManagerState.h"

#include <cstdint>

namespace PeerIcons {

// The image list holds the plain pictures 0..5 and their highlighted copies
// twelve places further on, for the row of the current addressee.
constexpr int HighlightOffset = 12;
constexpr int NoIcon = -1;

// Picture for a peer's announced state, or NoIcon for states the program
// never announces (0, 1 and unknown values).
int IconForPeerState(ManagerState state);

inline bool IsHighlighted(int icon) {
    return icon >= HighlightOffset;
}

} // namespace PeerIcons
