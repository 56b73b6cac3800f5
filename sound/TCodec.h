#pragma once

#include <cstdint>

// A voice coder for one direction of one stream. It works on whole blocks and
// keeps its adaptive state from block to block for the life of the stream, so
// an instance must never be shared between streams or directions. The caller
// owns every buffer and sizes it from SetBlockSize and EncodedSize.
class TCodec {
public:
    virtual ~TCodec() = default;

    // Stores the sample count of the PCM block the next coding call reads or
    // writes (byte size >> sampleShift, the shift being 1 for 16-bit samples)
    // and returns it.
    virtual uint32_t SetBlockSize(uint32_t blockBytes, uint8_t sampleShift) = 0;
    // Coded bytes that correspond to the stored block.
    virtual uint32_t EncodedSize() = 0;
    // May overwrite `in`: callers must not use the input after encoding.
    virtual void Encode16(uint8_t* out, int16_t* in) = 0;
    virtual void Encode8(uint8_t* out, uint8_t* in) = 0;
    // Read at most `inLength` bytes of `in` (a datagram as it came): a
    // shorter input decodes as if the missing bytes were zero, so the
    // decoder keeps step with its encoder and never reads past what came.
    virtual void Decode16(int16_t* out, const uint8_t* in, uint32_t inLength) = 0;
    virtual void Decode8(uint8_t* out, const uint8_t* in, uint32_t inLength) = 0;
};
