#pragma once

#include "sound/TCodec.h"
#include "sound/TG721.h"

#include <cstdint>

// G.721 at 4 bits per sample: two samples to a byte, the first one in the low
// nibble. Samples go through the coder as 14-bit values (16-bit input shifted
// right by two, output shifted left by two). A stereo block is simply one
// interleaved sample sequence.
class ADPCM : public TCodec {
public:
    uint32_t SetBlockSize(uint32_t blockBytes, uint8_t sampleShift) override;
    uint32_t EncodedSize() override;
    void Encode16(uint8_t* out, int16_t* in) override;
    void Encode8(uint8_t* out, uint8_t* in) override;
    void Decode16(int16_t* out, const uint8_t* in, uint32_t inLength) override;
    void Decode8(uint8_t* out, const uint8_t* in, uint32_t inLength) override;

private:
    TG721 State;
    uint32_t Samples = 0;
};
