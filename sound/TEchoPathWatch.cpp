#include "sound/TEchoPathWatch.h"

#include <algorithm>

namespace {

constexpr double FullScale = 32768.0 * 32768.0;
// A far end below -55 dBFS leaves no echo worth the name.
constexpr double FarFloor = FullScale * 3.2e-6;
// A microphone below -65 dBFS tells nothing: room noise, not an echo.
constexpr double MicFloor = FullScale * 3.2e-7;
// The filter took this much of the microphone away: 10 dB.
constexpr double Removed = 10.0;
// Two such frames make a path; it is given up once the evidence has faded
// to a tenth of a frame, which takes six seconds of far end without any.
constexpr double PathOn = 2.0;
constexpr double PathOff = 0.1;
constexpr double Fade = 0.995;

} // namespace

void TEchoPathWatch::Reset(size_t spanFrames) {
    FarPowers.assign(std::max<size_t>(spanFrames, 1), 0.0);
    FarAt = 0;
    FarSum = 0;
    Active = Only = false;
    Evidence = 0;
    Coupled = false;
}

void TEchoPathWatch::Frame(double far, double in, double out) {
    FarSum += far - FarPowers[FarAt];
    FarPowers[FarAt] = far;
    FarAt = (FarAt + 1) % FarPowers.size();
    Active = FarSum / static_cast<double>(FarPowers.size()) >= FarFloor;
    Only = Active && in >= MicFloor && in >= out * Removed;
    if (!Active)
        return; // nothing played that could come back: no evidence either way
    Evidence = Evidence * Fade + (Only ? 1 : 0);
    if (Evidence >= PathOn)
        Coupled = true;
    else if (Evidence < PathOff)
        Coupled = false;
}
