#include "comm/present/THotKeyWay.h"

THotKeyWay THotKeyWays::For(bool x11Display, bool portalBound) {
    if (x11Display)
        return THotKeyWay::X11Hook;
    return portalBound ? THotKeyWay::Portal : THotKeyWay::Unavailable;
}

bool THotKeyWays::ShouldTell(THotKeyWay way, bool waylandSession) {
    if (way != THotKeyWay::Unavailable || !waylandSession || Told)
        return false;
    Told = true;
    return true;
}
