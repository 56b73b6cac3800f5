#include "comm/present/SnapToWorkArea.h"

#include <algorithm>

namespace {
constexpr int SnapDistance = 10;
}

TWindowRect SnapToWorkArea(const TWorkArea& area, TWindowRect place) {
    if (place.Left <= area.Left + SnapDistance)
        place.Left = area.Left;
    if (place.Top <= area.Top + SnapDistance)
        place.Top = area.Top;
    // With the right edge at 1000 and a width of 300, left 692 reaches 992, past 990, and becomes
    // 700.
    if (place.Left + place.Width >= area.Right - SnapDistance)
        place.Left = area.Right - place.Width;
    if (place.Top + place.Height >= area.Bottom - SnapDistance)
        place.Top = area.Bottom - place.Height;
    return place;
}

TWindowRect KeepOnWorkArea(const TWorkArea& area, TWindowRect place) {
    // The size is cut before snapping, so the right and bottom tests cannot push the corner off
    // the area.
    place.Width = std::min(place.Width, area.Right - area.Left);
    place.Height = std::min(place.Height, area.Bottom - area.Top);
    return SnapToWorkArea(area, place);
}

TWindowRect CentreOnWorkArea(const TWorkArea& area, int width, int height) {
    return {area.Left + (area.Right - area.Left - width) / 2,
            area.Top + (area.Bottom - area.Top - height) / 2, width, height};
}

TWindowFit FitToWorkArea(int areaWidth, int areaHeight, int designedWidth, int designedHeight,
                         int neededWidth, int neededHeight) {
    TWindowFit fit;
    fit.Width = std::min(std::max(designedWidth, neededWidth), areaWidth);
    fit.Height = std::min(std::max(designedHeight, neededHeight), areaHeight);
    fit.Scrolls = neededWidth > areaWidth || neededHeight > areaHeight;
    return fit;
}
