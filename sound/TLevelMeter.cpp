#include "sound/TLevelMeter.h"

#include "sound/SampleWidth.h"

#include <cmath>
#include <cstdlib>

namespace LevelMeter {

namespace {

// Single precision on purpose: the meter scale and the threshold positions
// are defined by float rounding (70 / 2.11 per decade).
int Scale(float value) {
    float scaled = std::log10(value) * 70.0f / 2.11f;
    return static_cast<int>(scaled);
}

float ScaleF(float value) {
    return std::log10(value) * 70.0f / 2.11f;
}

} // namespace

uint8_t BlockLevel(const uint8_t* block, uint32_t length, bool sixteenBit) {
    if (sixteenBit)
        return length >= 2 ? Sample16To8(static_cast<int16_t>(block[0] | (block[1] << 8))) : 128;
    return length >= 1 ? block[0] : 128;
}

int BarHeight(uint8_t level) {
    if (level == 126)
        return 0;
    return Scale(static_cast<float>(std::abs(static_cast<int>(level) - 126)));
}

TMeterPicture Draw(uint8_t level) {
    TMeterPicture pic;
    int n = BarHeight(level);
    pic.Lines.reserve(n + 1);
    for (int i = 0; i <= n; ++i) {
        TMeterLine line;
        line.Y = TMeterPicture::Height - i;
        int red = i * 256 / 70;
        line.R = static_cast<uint8_t>(red > 255 ? 255 : red);
        line.G = static_cast<uint8_t>(i + 20);
        line.B = static_cast<uint8_t>(255 - line.R);
        pic.Lines.push_back(line);
    }
    return pic;
}

TMeterPicture DrawWithThreshold(uint8_t level, uint8_t threshold) {
    TMeterPicture pic = Draw(level);
    float f = threshold == 0 ? 0.0f : ScaleF(static_cast<float>(threshold));
    TMeterLine black;
    black.Y = static_cast<int>(70.0f - f);
    TMeterLine white;
    white.Y = static_cast<int>(71.0f - f);
    white.R = white.G = white.B = 255;
    pic.Lines.push_back(black);
    pic.Lines.push_back(white);
    return pic;
}

} // namespace LevelMeter
