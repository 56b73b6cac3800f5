/*
 * Codes voice in fixed frames through one libgsm handle. The handle carries state from one frame
 * to the next, so frames must pass through in stream order. SetBlockSize comes first: until then
 * the sample count is 0 and the other calls do nothing. Samples beyond the last whole frame are
 * neither encoded nor, when decoding, written.
 */
#include "sound/Gsm/GSM.h"

#include "sound/SampleWidth.h"

#include <cstring>

extern "C" {
#include <gsm.h>
}

namespace {

// The high nibble of every standard 33-byte frame.
constexpr uint8_t Signature = 0xD;

} // namespace

GSM::GSM() : Handle(gsm_create()) {}

GSM::~GSM() {
    gsm_destroy(Handle);
}

uint32_t GSM::SetBlockSize(uint32_t blockBytes, uint8_t sampleShift) {
    Samples = blockBytes >> sampleShift;
    return Samples;
}

// With blockBytes 1280 and a shift of 1 there are 640 samples, so 4 frames and 132 bytes.
uint32_t GSM::EncodedSize() {
    return Frames() * FrameBytes;
}

void GSM::EncodeFrame(uint8_t* out, const int16_t* in) {
    gsm_signal halved[FrameSamples];
    for (uint32_t i = 0; i < FrameSamples; ++i)
        halved[i] = static_cast<gsm_signal>(in[i] >> 1);
    gsm_encode(Handle, halved, out);
}

void GSM::DecodeFrame(int16_t* out, const uint8_t* in) {
    // libgsm checks the signature too, but it leaves the output untouched on
    // failure; a bad frame must sound like silence, not like the last block.
    if ((in[0] >> 4) != Signature ||
        gsm_decode(Handle, const_cast<gsm_byte*>(in), reinterpret_cast<gsm_signal*>(out)) != 0) {
        // All 160 samples are cleared, so a rejected frame still fills its place in the block.
        std::memset(out, 0, FrameSamples * sizeof(int16_t));
        return;
    }
    for (uint32_t i = 0; i < FrameSamples; ++i)
        out[i] = static_cast<int16_t>(out[i] >> 1);
}

void GSM::Encode16(uint8_t* out, int16_t* in) {
    for (uint32_t f = 0; f < Frames(); ++f)
        EncodeFrame(out + f * FrameBytes, in + f * FrameSamples);
}

void GSM::Encode8(uint8_t* out, uint8_t* in) {
    // EncodeFrame takes 16-bit input only, so each frame is widened here first.
    int16_t frame[FrameSamples];
    for (uint32_t f = 0; f < Frames(); ++f) {
        const uint8_t* src = in + f * FrameSamples;
        for (uint32_t i = 0; i < FrameSamples; ++i)
            frame[i] = Sample8To16(src[i]);
        EncodeFrame(out + f * FrameBytes, frame);
    }
}

const uint8_t* GSM::FrameOf(const uint8_t* in, uint32_t inLength, uint32_t f,
                            uint8_t (&spare)[FrameBytes]) {
    const uint32_t at = f * FrameBytes;
    // For a 40-byte datagram, frame 0 is used in place, frame 1 starts at 33 and gets 7 bytes plus
    // zeros, and frame 2 is all zeros.
    if (at + FrameBytes <= inLength)
        return in + at;
    // The same spare buffer serves every frame of a call, so old bytes must go.
    std::memset(spare, 0, FrameBytes);
    if (at < inLength)
        std::memcpy(spare, in + at, inLength - at);
    return spare;
}

void GSM::Decode16(int16_t* out, const uint8_t* in, uint32_t inLength) {
    uint8_t spare[FrameBytes];
    for (uint32_t f = 0; f < Frames(); ++f)
        DecodeFrame(out + f * FrameSamples, FrameOf(in, inLength, f, spare));
}

void GSM::Decode8(uint8_t* out, const uint8_t* in, uint32_t inLength) {
    int16_t frame[FrameSamples];
    uint8_t spare[FrameBytes];
    for (uint32_t f = 0; f < Frames(); ++f) {
        DecodeFrame(frame, FrameOf(in, inLength, f, spare));
        uint8_t* dst = out + f * FrameSamples;
        for (uint32_t i = 0; i < FrameSamples; ++i)
            dst[i] = Sample16To8(frame[i]);
    }
}
