#include "sound/ADPCM.h"

#include "sound/SampleWidth.h"

uint32_t ADPCM::SetBlockSize(uint32_t blockBytes, uint8_t sampleShift) {
    Samples = blockBytes >> sampleShift;
    return Samples;
}

// A trailing odd sample is neither coded nor, on the way back, written.
uint32_t ADPCM::EncodedSize() {
    return Samples / 2;
}

uint8_t ADPCM::EncodePair(int16_t first, int16_t second) {
    const uint8_t low = State.Encode(first >> 2);
    const uint8_t high = State.Encode(second >> 2);
    return static_cast<uint8_t>(low | (high << 4));
}

// The reconstructed signal can leave the 14-bit range on a badly predicted
// step; keep it within the sample width instead of letting it wrap around.
int16_t ADPCM::DecodeNibble(uint8_t code) {
    const int sample = State.Decode(code) * 4;
    return static_cast<int16_t>(sample > 32767 ? 32767 : sample < -32768 ? -32768 : sample);
}

void ADPCM::Encode16(uint8_t* out, int16_t* in) {
    for (uint32_t i = 0; i < Samples / 2; ++i)
        out[i] = EncodePair(in[2 * i], in[2 * i + 1]);
}

// Mapped sample by sample rather than through a scratch block: same codes,
// no allocation on the audio thread.
void ADPCM::Encode8(uint8_t* out, uint8_t* in) {
    for (uint32_t i = 0; i < Samples / 2; ++i)
        out[i] = EncodePair(Sample8To16(in[2 * i]), Sample8To16(in[2 * i + 1]));
}

void ADPCM::Decode16(int16_t* out, const uint8_t* in) {
    for (uint32_t i = 0; i < Samples / 2; ++i) {
        out[2 * i] = DecodeNibble(in[i] & 15);
        out[2 * i + 1] = DecodeNibble(in[i] >> 4);
    }
}

void ADPCM::Decode8(uint8_t* out, const uint8_t* in) {
    for (uint32_t i = 0; i < Samples / 2; ++i) {
        out[2 * i] = Sample16To8(DecodeNibble(in[i] & 15));
        out[2 * i + 1] = Sample16To8(DecodeNibble(in[i] >> 4));
    }
}
