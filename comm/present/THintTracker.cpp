/*
 * Measures from the last accepted point, so slow drift still adds up to a move.
 */
#include "comm/present/THintTracker.h"

#include <cstdlib>

bool THintTracker::MovedTo(int x, int y) {
    if (Last && std::abs(x - Last->X) <= Threshold && std::abs(y - Last->Y) <= Threshold)
        return false;
    Last = TPoint{x, y};
    return true;
}
