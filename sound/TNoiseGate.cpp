#include "sound/TNoiseGate.h"

void NoiseGate::Apply(uint8_t* block, uint32_t length, uint8_t threshold) {
    for (uint32_t i = 0; i < length; ++i) {
        const int distance = block[i] > 127 ? block[i] - 127 : 127 - block[i];
        if (distance < threshold)
            block[i] = 127;
    }
}
