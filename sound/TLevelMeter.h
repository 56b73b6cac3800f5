// The level meters: a block's level as the voice streams measure it, and
// the meter as pure geometry: which one-pixel lines to fill, in which
// colour, for a level byte. The window only paints what this yields.
#pragma once

#include <cstdint>
#include <vector>

struct TMeterLine {
    int Y = 0;
    int X0 = 0; // first pixel
    int X1 = 7; // one past the last pixel
    uint8_t R = 0, G = 0, B = 0;
};

struct TMeterPicture {
    // The background rectangle (0,0)-(Width,Height), right and bottom edges
    // excluded, filled with the window's own colour before the lines.
    static constexpr int Width = 7;
    static constexpr int Height = 70;
    std::vector<TMeterLine> Lines;
};

namespace LevelMeter {

// A block's level: its first sample as 8 bits (128 = silence).
uint8_t BlockLevel(const uint8_t* block, uint32_t length, bool sixteenBit);
// Bar height 0..70 for a level byte; 126 and 127 are silence.
int BarHeight(uint8_t level);
// The meter for a level; with a threshold (the input meter only) the black
// and white threshold lines come last.
TMeterPicture Draw(uint8_t level);
TMeterPicture DrawWithThreshold(uint8_t level, uint8_t threshold);
} // namespace LevelMeter
