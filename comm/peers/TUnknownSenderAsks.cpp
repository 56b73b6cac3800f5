#include "comm/peers/TUnknownSenderAsks.h"

bool TUnknownSenderAsks::MayAsk(TTime now) {
    if (Last && now - *Last < Interval)
        return false;
    Last = now;
    return true;
}
