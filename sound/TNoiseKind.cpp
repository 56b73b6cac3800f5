#include "sound/TNoiseKind.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr size_t FramesPerWindow = 10;   // 100 ms
constexpr size_t Windows = 15;           // the floor of 1.5 s
constexpr size_t BackgroundWindows = 50; // the background of 5 s
// A frame within 6 dB of the floor is at the floor.
constexpr double NearFloor = 3.98;
// The share of frames at the floor, over about 2 s: a steady noise under
// speech shows 0.3 and more, babble under 0.15.
constexpr double Keep = 0.995;
constexpr double SteadyOn = 0.25, SteadyOff = 0.15;

} // namespace

TNoiseKind::TNoiseKind() : Minima(BackgroundWindows, 0.0), AtFloor(SteadyOn) {}

void TNoiseKind::Frame(double framePower) {
    Frames = std::min(Frames + 1, FramesKnown);
    // Levels over 30 ms: a fan's rumble swings a 10 ms frame by several dB,
    // babble's syllables swing even the longer stretch.
    Recent[RecentAt++ % Recent.size()] = framePower;
    double power = 0;
    for (double p : Recent)
        power += p / static_cast<double>(Recent.size());
    if (InWindow == 0)
        Minima[Window] = power;
    else
        Minima[Window] = std::min(Minima[Window], power);
    // The window being filled and the ones before it, newest first; the
    // floor counts windows not yet heard as silent, the quiet ones skip
    // them.
    Floor = Minima[Window];
    QuietWindows = Minima[Window] < QuietFloor ? 1 : 0;
    for (size_t k = 1; k < Minima.size(); ++k) {
        const double m = Minima[(Window + Minima.size() - k) % Minima.size()];
        if (k < Windows)
            Floor = std::min(Floor, m);
        if (k <= WindowsDone && m < QuietFloor)
            ++QuietWindows;
    }
    if (++InWindow == FramesPerWindow) {
        InWindow = 0;
        Window = (Window + 1) % Minima.size();
        WindowsDone = std::min(WindowsDone + 1, Minima.size());
    }
    if (Known() && Floor >= QuietFloor)
        HeardBackground = true;
    AtFloor = AtFloor * Keep + (power <= Floor * NearFloor + 1.0 ? 1.0 - Keep : 0.0);
    if (AtFloor >= SteadyOn)
        IsSteady = true;
    else if (AtFloor < SteadyOff)
        IsSteady = false;
}
