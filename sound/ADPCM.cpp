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

namespace {

// The reconstructed signal can leave the 14-bit range on a badly predicted
// step; keep it within the sample width instead of letting it wrap around.
int16_t Widen(int reconstructed) {
    const int sample = reconstructed * 4;
    return static_cast<int16_t>(sample > 32767 ? 32767 : sample < -32768 ? -32768 : sample);
}

// The block loops work on a local copy of the coder state (see TG721.h) and
// store it back once per block.
template <class Load> void EncodePairs(TG721& state, uint8_t* out, uint32_t pairs, Load load) {
    TG721 s = state;
    for (uint32_t i = 0; i < pairs; ++i) {
        const uint8_t low = s.Encode(load(2 * i) >> 2);
        const uint8_t high = s.Encode(load(2 * i + 1) >> 2);
        out[i] = static_cast<uint8_t>(low | (high << 4));
    }
    state = s;
}

template <class Store>
void DecodePairs(TG721& state, const uint8_t* in, uint32_t inLength, uint32_t pairs, Store store) {
    TG721 s = state;
    for (uint32_t i = 0; i < pairs; ++i) {
        const uint8_t codes = i < inLength ? in[i] : 0;
        store(2 * i, Widen(s.Decode(codes & 15)));
        store(2 * i + 1, Widen(s.Decode(codes >> 4)));
    }
    state = s;
}

} // namespace

void ADPCM::Encode16(uint8_t* out, int16_t* in) {
    EncodePairs(State, out, Samples / 2, [in](uint32_t i) { return int{in[i]}; });
}

// Mapped sample by sample rather than through a scratch block: same codes,
// no allocation on the audio thread.
void ADPCM::Encode8(uint8_t* out, uint8_t* in) {
    EncodePairs(State, out, Samples / 2, [in](uint32_t i) { return int{Sample8To16(in[i])}; });
}

void ADPCM::Decode16(int16_t* out, const uint8_t* in, uint32_t inLength) {
    DecodePairs(State, in, inLength, Samples / 2, [out](uint32_t i, int16_t v) { out[i] = v; });
}

void ADPCM::Decode8(uint8_t* out, const uint8_t* in, uint32_t inLength) {
    DecodePairs(State, in, inLength, Samples / 2,
                [out](uint32_t i, int16_t v) { out[i] = Sample16To8(v); });
}
