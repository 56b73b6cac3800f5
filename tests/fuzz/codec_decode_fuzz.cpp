// Any datagram a peer may send, decoded by both codecs at both sample widths
// and at the block sizes the engine uses, across several blocks so that the
// adaptive state sees hostile histories too. Buffers are sized exactly as the
// voice handlers size them, so any overrun shows.

#include "sound/ADPCM.h"
#include "sound/Gsm/GSM.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Block sizes in bytes: a radio block, a talk block, and odd ones.
constexpr uint32_t BlockSizes[] = {640, 1920, 3840, 161, 1};

template <class Codec>
void Decode(const uint8_t* data, size_t size, uint32_t blockBytes, bool wide) {
    Codec codec;
    size_t at = 0;
    do {
        const uint32_t samples = codec.SetBlockSize(blockBytes, wide ? 1 : 0);
        const uint32_t coded = codec.EncodedSize();
        // A datagram of exactly what came, so that a read past its length
        // is an overflow the sanitizer sees.
        const size_t n = size - at < coded ? size - at : coded;
        const std::vector<uint8_t> received(data + at, data + at + n);
        at += n;
        const auto length = static_cast<uint32_t>(n);
        if (wide) {
            std::vector<int16_t> out(samples);
            codec.Decode16(out.data(), received.data(), length);
        } else {
            std::vector<uint8_t> out(samples);
            codec.Decode8(out.data(), received.data(), length);
        }
        if (coded == 0)
            break;
    } while (at < size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const uint8_t selector = data[0];
    const uint32_t block = BlockSizes[(selector >> 1) % (sizeof BlockSizes / sizeof BlockSizes[0])];
    const bool wide = selector & 1;
    Decode<ADPCM>(data + 1, size - 1, block, wide);
    Decode<GSM>(data + 1, size - 1, block, wide);
    return 0;
}
