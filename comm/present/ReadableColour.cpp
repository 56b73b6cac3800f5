#include "comm/present/ReadableColour.h"

#include <cmath>

namespace ReadableColour {

namespace {

double Linear(uint8_t channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

uint8_t Mix(uint8_t from, uint8_t to, double t) {
    return static_cast<uint8_t>(std::lround(from + (to - from) * t));
}

TRgb Towards(TRgb c, uint8_t end, double t) {
    return {Mix(c.R, end, t), Mix(c.G, end, t), Mix(c.B, end, t)};
}

} // namespace

double Luminance(TRgb c) {
    return 0.2126 * Linear(c.R) + 0.7152 * Linear(c.G) + 0.0722 * Linear(c.B);
}

double Contrast(TRgb a, TRgb b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool IsDark(TRgb background) {
    return Contrast({255, 255, 255}, background) >= Contrast({0, 0, 0}, background);
}

TRgb On(TRgb colour, TRgb background, double minimum) {
    // Which way has room: against a dark background towards white.
    const bool dark = IsDark(background);
    const double contrast = Contrast(colour, background);
    if (contrast >= minimum || (!dark && contrast >= LostOnLight))
        return colour;
    const uint8_t end = dark ? 255 : 0;
    // The contrast grows with the mix: halve the interval to the least mix
    // that is enough.
    double low = 0.0, high = 1.0;
    for (int i = 0; i < 12; ++i) {
        const double mid = (low + high) / 2;
        if (Contrast(Towards(colour, end, mid), background) >= minimum)
            high = mid;
        else
            low = mid;
    }
    return Towards(colour, end, high);
}

} // namespace ReadableColour
