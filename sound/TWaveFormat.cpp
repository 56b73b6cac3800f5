/*
 * Every setter rederives the block size and byte rate from all three inputs: 16 bits, 2 channels,
 * 44100 Hz give 4 and 176400.
 */
#include "sound/TWaveFormat.h"

void TWaveFormat::Recompute() {
    BlockAlign = static_cast<uint16_t>(BitsPerSample / 8 * Channels);
    AvgBytesPerSec = BlockAlign * SamplesPerSec;
}

void TWaveFormat::SetChannels(uint16_t channels) {
    Channels = channels;
    Recompute();
}

void TWaveFormat::SetSamplesPerSec(uint32_t rate) {
    SamplesPerSec = rate;
    Recompute();
}

void TWaveFormat::SetBitsPerSample(uint16_t bits) {
    BitsPerSample = bits;
    Recompute();
}
