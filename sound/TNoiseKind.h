#pragma once

#include <array>
#include <cstddef>
#include <vector>

// Whether the microphone's background is a steady noise (a fan, hiss, a
// hum), which noise suppression takes out well, or one that moves like
// speech (babble, a radio), where suppressing it hard cuts into the talker's
// own syllables and leaves speech harder to follow than no suppression.
// Judged by how often the level of 30 ms comes down to the background's
// floor (the least level of the last 1.5 s): a steady noise does so in
// every pause, babble hardly ever.
class TNoiseKind {
public:
    TNoiseKind();
    // One frame's mean square.
    void Frame(double framePower);
    // Whether a floor is known yet (after the first 1.5 s).
    bool Known() const { return Frames >= FramesKnown; }
    bool Steady() const { return IsSteady; }
    // Whether there is hardly any background at all (below -60 dBFS for
    // some of the last 5 s, so a talker's turn without a pause does not
    // count as a background): then there is nothing to suppress, and
    // suppression only costs the talker's softest sounds. Until a
    // background has been heard one quiet moment tells, so a call in a
    // silent room is left alone from its first seconds; after that it takes
    // 0.8 s of them, so a block or two of silence from a microphone under
    // load does not make a noisy room quiet.
    bool Quiet() const {
        return Known() && QuietWindows >= (HeardBackground ? QuietWindowsLeast : 1);
    }
    static constexpr double QuietFloor = 32768.0 * 32768.0 * 1e-6;

private:
    std::vector<double> Minima; // least level of each of the last windows of frames
    size_t Window = 0, InWindow = 0, WindowsDone = 0;
    double AtFloor = 0;      // share of recent frames near the floor
    double Floor = 0;        // the least level of the last 1.5 s
    size_t QuietWindows = 0; // of the last 5 s, below QuietFloor
    static constexpr size_t QuietWindowsLeast = 8;
    bool HeardBackground = false; // a floor of 1.5 s above the quiet floor
    size_t Frames = 0;
    std::array<double, 3> Recent{}; // the last frames' levels
    size_t RecentAt = 0;
    static constexpr size_t FramesKnown = 150;
    bool IsSteady = true;
};
