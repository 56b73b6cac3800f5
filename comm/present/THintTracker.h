#pragma once
#include <optional>

// The user list rebuilds its hint only when the pointer has moved more than
// 5 pixels from where the hint was last built, so the hint does not flicker
// while the pointer rests on a row.
class THintTracker {
public:
    static constexpr int Threshold = 5;

    // True (and the position remembered) when the hint must be rebuilt.
    bool MovedTo(int x, int y);
    void Forget() { Last.reset(); }

private:
    struct TPoint {
        int X;
        int Y;
    };
    std::optional<TPoint> Last;
};
