#pragma once
// The noise gate of received 8-bit voice: the quiet hiss around silence is
// taken out, so that a speaker at rest is silent.
#include <cstdint>

namespace NoiseGate {

// Samples closer to 127 than the threshold become 127; 0 leaves the block.
void Apply(uint8_t* block, uint32_t length, uint8_t threshold);

} // namespace NoiseGate
