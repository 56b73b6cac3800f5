#pragma once

// Windows stick to the edges of the desktop work area: an edge that comes
// within 10 pixels of the work area's edge, or goes past it, lands on it.
struct TWorkArea {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

// A window's frame corner and size on the desktop.
struct TWindowRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const TWindowRect&) const = default;
};

// The left and top tests run before the right and bottom ones, so a window
// larger than the work area ends flush right and flush bottom.
TWindowRect SnapToWorkArea(const TWorkArea& area, TWindowRect place);

// A window restored from the stored state: no larger than the work area,
// then snapped as a move would be, so its title bar is always on the work
// area whatever was stored (another desktop size, a panel since moved).
TWindowRect KeepOnWorkArea(const TWorkArea& area, TWindowRect place);

// A window of this size in the middle of the work area.
TWindowRect CentreOnWorkArea(const TWorkArea& area, int width, int height);

// The size a window takes: its designed size, or more where its contents
// need more (a larger font, a longer language), but never more than the work
// area. Where the contents need more than the area, the window scrolls them.
struct TWindowFit {
    int Width = 0;
    int Height = 0;
    bool Scrolls = false;

    bool operator==(const TWindowFit&) const = default;
};
TWindowFit FitToWorkArea(int areaWidth, int areaHeight, int designedWidth, int designedHeight,
                         int neededWidth, int neededHeight);
