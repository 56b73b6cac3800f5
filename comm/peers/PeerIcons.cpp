#include "comm/peers/PeerIcons.h"

namespace PeerIcons {

int IconForPeerState(ManagerState state) {
    // By byte: the table also holds bytes no state of ours is named after.
    switch (StateByte(state)) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 255:
        return 0;
    case 7:
        return 1;
    case 9:
        return 2;
    case 11:
        return 3;
    case 12:
        return 4;
    case 8:
        return 5;
    default:
        return NoIcon;
    }
}

} // namespace PeerIcons
