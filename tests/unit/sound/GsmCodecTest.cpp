/*
 * Checks the GSM wrapper against plain libgsm on speech. Encoding must give the same bytes as
 * libgsm fed the samples at half level, and decoding must give half of what libgsm decodes. Both
 * sides carry state from one frame to the next, so the wrapper and its reference start fresh and
 * take the same blocks in the same order.
 */
#include "sound/Gsm/GSM.h"
#include "sound/SampleWidth.h"

#include "CodecFixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

extern "C" {
#include <gsm.h>
}

using namespace codec_fixtures;

namespace {

// libgsm codes 160 samples into 33 bytes, so one block becomes 12 * 33 = 396 bytes.
constexpr size_t BlockSamples = 1920; // 12 frames

// Plain libgsm on one handle, the yardstick for our wrapper.
struct RawGsm {
    RawGsm() : G(gsm_create()) {}
    ~RawGsm() { gsm_destroy(G); }
    std::vector<uint8_t> EncodeHalved(const std::vector<int16_t>& pcm) {
        std::vector<uint8_t> out(pcm.size() / 160 * 33);
        for (size_t f = 0; f < pcm.size() / 160; ++f) {
            gsm_signal frame[160];
            for (int i = 0; i < 160; ++i)
                frame[i] = static_cast<gsm_signal>(pcm[f * 160 + i] >> 1);
            gsm_encode(G, frame, out.data() + f * 33);
        }
        return out;
    }
    // Frames that fail decoding come back as -1 markers in `bad`.
    std::vector<int16_t> Decode(std::vector<uint8_t> coded, std::vector<bool>& bad) {
        std::vector<int16_t> out(coded.size() / 33 * 160);
        bad.assign(coded.size() / 33, false);
        for (size_t f = 0; f < coded.size() / 33; ++f)
            bad[f] = gsm_decode(G, coded.data() + f * 33, out.data() + f * 160) != 0;
        return out;
    }
    gsm G;
};

} // namespace

TEST(CodecGsm, FramesEqualRawLibgsmOfTheHalvedInput) {
    GSM ours16, ours8;
    // Each width needs its own reference handle: the two streams carry different samples, and a
    // shared handle would mix their histories.
    RawGsm raw16, raw8;
    size_t index = 0;
    for (auto block : Blocks(Speech(), BlockSamples)) {
        SCOPED_TRACE(index++);
        std::vector<uint8_t> narrow(block.size());
        std::vector<int16_t> widened(block.size());
        for (size_t i = 0; i < block.size(); ++i) {
            // Narrowing to 8 bits loses detail, so the 8-bit reference must encode the samples
            // widened back again, not the original block.
            narrow[i] = Sample16To8(block[i]);
            widened[i] = Sample8To16(narrow[i]);
        }
        const auto expected16 = raw16.EncodeHalved(block);
        const auto expected8 = raw8.EncodeHalved(widened);

        ASSERT_EQ(ours16.SetBlockSize(BlockSamples * 2, 1), BlockSamples);
        ASSERT_EQ(ours16.EncodedSize(), 396u);
        std::vector<uint8_t> coded(396);
        ours16.Encode16(coded.data(), block.data());
        ASSERT_EQ(coded, expected16);

        ASSERT_EQ(ours8.SetBlockSize(BlockSamples, 0), BlockSamples);
        ASSERT_EQ(ours8.EncodedSize(), 396u);
        ours8.Encode8(coded.data(), narrow.data());
        ASSERT_EQ(coded, expected8);
    }
}

// A frame with a bad signature gives silence for its 160 samples; the frames
// around it decode exactly as a plain decoder fed the same datagram decodes
// them, at half its level.
TEST(CodecGsm, DecodesAtHalfLevelAndSilencesCorruptFrames) {
    auto coded = RawGsm().EncodeHalved(Blocks(Speech(), BlockSamples).at(3));
    // Keeps the low four bits and overwrites the high four, where libgsm expects its signature
    // 0xD. gsm_decode then rejects frame 5, which covers samples 800 to 959.
    coded[5 * 33] = static_cast<uint8_t>((coded[5 * 33] & 0x0F) | 0x30);
    std::vector<bool> bad;
    const auto plain = RawGsm().Decode(coded, bad);

    GSM ours16, ours8;
    ours16.SetBlockSize(BlockSamples * 2, 1);
    ours8.SetBlockSize(BlockSamples, 0);
    // The nonzero fill makes a corrupt frame that is skipped, rather than written as silence, fail
    // the comparison.
    std::vector<int16_t> out16(BlockSamples, 0x1234);
    std::vector<uint8_t> out8(BlockSamples, 0x5A);
    ours16.Decode16(out16.data(), coded.data(), static_cast<uint32_t>(coded.size()));
    ours8.Decode8(out8.data(), coded.data(), static_cast<uint32_t>(coded.size()));

    int loud = 0;
    for (size_t i = 0; i < BlockSamples; ++i) {
        const bool corrupt = i / 160 == 5;
        ASSERT_EQ(bad[i / 160], corrupt);
        const int16_t expected = corrupt ? 0 : static_cast<int16_t>(plain[i] >> 1);
        ASSERT_EQ(out16[i], expected) << "sample " << i;
        ASSERT_EQ(out8[i], Sample16To8(expected)) << "sample " << i;
        // Counts clearly audible samples outside the corrupt frame, so that an all-silent block
        // cannot pass unnoticed.
        loud += !corrupt && std::abs(expected) > 64;
    }
    EXPECT_GT(loud, 100) << "the block should hold speech, not silence";
}
