#include "comm/present/SnapToWorkArea.h"

namespace {
constexpr int SnapDistance = 10;
}

TWindowPlace SnapToWorkArea(const TWorkArea& area, TWindowPlace place) {
    if (place.Left <= area.Left + SnapDistance)
        place.Left = area.Left;
    if (place.Top <= area.Top + SnapDistance)
        place.Top = area.Top;
    if (place.Left + place.Width >= area.Right - SnapDistance)
        place.Left = area.Right - place.Width;
    if (place.Top + place.Height >= area.Bottom - SnapDistance)
        place.Top = area.Bottom - place.Height;
    return place;
}
