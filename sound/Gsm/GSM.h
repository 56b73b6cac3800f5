#pragma once

#include "sound/TCodec.h"

#include <cstdint>

struct gsm_state;

// GSM 06.10 full-rate coding, 160 samples to one 33-byte frame, on one libgsm
// handle. Input is halved before encoding and decoded output is halved too, so
// the voice comes out about 12 dB below the level it was captured at; peers
// expect exactly this, so the halvings are kept.
class GSM : public TCodec {
public:
    static constexpr uint32_t FrameSamples = 160;
    static constexpr uint32_t FrameBytes = 33;

    GSM();
    ~GSM() override;
    GSM(const GSM&) = delete;
    GSM& operator=(const GSM&) = delete;

    uint32_t SetBlockSize(uint32_t blockBytes, uint8_t sampleShift) override;
    uint32_t EncodedSize() override;
    void Encode16(uint8_t* out, int16_t* in) override;
    void Encode8(uint8_t* out, uint8_t* in) override;
    void Decode16(int16_t* out, const uint8_t* in, uint32_t inLength) override;
    void Decode8(uint8_t* out, const uint8_t* in, uint32_t inLength) override;

private:
    uint32_t Frames() const { return Samples / FrameSamples; }
    void EncodeFrame(uint8_t* out, const int16_t* in);
    // Fills `out` with silence when the frame fails the signature check.
    void DecodeFrame(int16_t* out, const uint8_t* in);
    // Frame `f` of a datagram of `inLength` bytes, a cut one padded with
    // zeros in `spare` (which then fails the signature check: silence).
    static const uint8_t* FrameOf(const uint8_t* in, uint32_t inLength, uint32_t f,
                                  uint8_t (&spare)[FrameBytes]);

    gsm_state* Handle;
    uint32_t Samples = 0;
};
