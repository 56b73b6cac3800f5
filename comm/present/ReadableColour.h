// Shades that read on the palette in use. Chat lines, the message counter
// and the level meters keep the colours that tell what they are (navy chat,
// teal messages, green receipts, red errors, the blue-to-red meter), but on a
// dark background those very colours vanish; the same hue, lightened or
// darkened just enough, keeps both the meaning and the contrast.
#pragma once

#include <cstdint>

namespace ReadableColour {

struct TRgb {
    uint8_t R = 0, G = 0, B = 0;
    bool operator==(const TRgb&) const = default;
};

// Contrast needed by text, and by lines and bars.
inline constexpr double TextContrast = 4.5;
inline constexpr double GraphicContrast = 3.0;
// The colours were chosen for a light background and are shown there as
// they are (pure red on white is only 4:1, the meter's orange top 2.7:1 on a
// light grey window, and both read well). Only a colour below this is lost
// in a light background.
inline constexpr double LostOnLight = 2.0;

// Relative luminance, 0 (black) to 1 (white).
double Luminance(TRgb colour);
// 1 (none) to 21 (black on white).
double Contrast(TRgb a, TRgb b);
// True where white reads better on `background` than black.
bool IsDark(TRgb background);
// `colour` itself when it reads on `background` (on a light background:
// unless it is lost there); else the nearest shade of it towards white
// (dark backgrounds) or black (light ones) that reaches `minimum`, or as
// near as that side allows.
TRgb On(TRgb colour, TRgb background, double minimum = TextContrast);

} // namespace ReadableColour
