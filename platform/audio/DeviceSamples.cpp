#include "platform/audio/DeviceSamples.h"

#include <algorithm>

void WidenSamples(const uint8_t* in, size_t samples, int16_t* out) {
    for (size_t i = 0; i < samples; ++i)
        out[i] = static_cast<int16_t>((in[i] - 128) * 256);
}

void NarrowSamples(const int16_t* in, size_t samples, uint8_t* out) {
    for (size_t i = 0; i < samples; ++i)
        out[i] = static_cast<uint8_t>(std::clamp(((in[i] + 128) >> 8) + 128, 0, 255));
}
