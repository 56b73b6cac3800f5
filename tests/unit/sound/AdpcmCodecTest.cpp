/*
 * Checks ADPCM against spandsp's coder, which Reference wraps, on speech, noise and random codes.
 * The encoder must give the same bytes block after block, and the decoder the same samples apart
 * from clamping, which a TG721 run alongside makes visible. The 8-bit path is then compared with
 * the 16-bit one through the sample width mapping, and an odd sample count must leave the unpaired
 * sample alone. Coders carry state from call to call, so both sides of a comparison start fresh
 * and see the same input.
 */
#include "sound/ADPCM.h"
#include "sound/SampleWidth.h"
#include "sound/TG721.h"

#include "CodecFixtures.h"

#include <gtest/gtest.h>

#include <spandsp.h>

#include <memory>

using namespace codec_fixtures;

namespace {

// spandsp's G.726 at 32 kbit/s on 16-bit linear samples, first code in the low
// nibble: an independent coder of the same standard.
struct Reference {
    Reference() : S(g726_init(nullptr, 32000, G726_ENCODING_LINEAR, G726_PACKING_RIGHT)) {}
    ~Reference() { g726_free(S); }
    std::vector<uint8_t> Encode(const std::vector<int16_t>& pcm) {
        // Each code takes 4 bits, so two samples share a byte: 1920 samples give 960 bytes.
        std::vector<uint8_t> out(pcm.size() / 2);
        g726_encode(S, out.data(), pcm.data(), static_cast<int>(pcm.size()));
        return out;
    }
    std::vector<int16_t> Decode(const std::vector<uint8_t>& codes) {
        std::vector<int16_t> out(codes.size() * 2);
        g726_decode(S, out.data(), codes.data(), static_cast<int>(codes.size()));
        return out;
    }
    g726_state_t* S;
};

struct Signal {
    const char* Name;
    std::vector<int16_t> Pcm;
};

std::vector<Signal> Signals() {
    return {{"speech", Speech()}, {"noise", Noise(16000)}};
}

constexpr size_t BlockSamples = 1920; // samples of a talk block

} // namespace

TEST(CodecAdpcm, EncoderMatchesReferenceCodeForCodeAcrossBlocks) {
    for (const auto& sig : Signals()) {
        SCOPED_TRACE(sig.Name);
        // Speech() returns no samples when its file cannot be read, and the block loop would then
        // pass without comparing anything. The noise just clears the bar: 16000 against 15360.
        ASSERT_GT(sig.Pcm.size(), 8 * BlockSamples);
        ADPCM ours;
        Reference ref;
        size_t index = 0;
        for (auto block : Blocks(sig.Pcm, BlockSamples)) {
            const auto expected = ref.Encode(block);
            // The size is set again before every block, as ref keeps its state throughout: a
            // SetBlockSize that reset the predictor would show up from the second block on.
            ASSERT_EQ(ours.SetBlockSize(BlockSamples * 2, 1), BlockSamples);
            std::vector<uint8_t> coded(ours.EncodedSize());
            ours.Encode16(coded.data(), block.data());
            ASSERT_EQ(coded, expected) << "block " << index++;
        }
    }
}

// The coder state must follow the reference exactly; only the final widening
// differs: the reference lets a reconstruction beyond the 14-bit range wrap
// around, we hold it at full scale.
TEST(CodecAdpcm, DecoderFollowsReferenceSampleForSample) {
    auto sources = Signals();
    sources.push_back({"arbitrary codes", {}});
    for (const auto& sig : sources) {
        SCOPED_TRACE(sig.Name);
        const auto codes = sig.Pcm.empty() ? RandomBytes(20000) : Reference().Encode(sig.Pcm);
        const auto expected = Reference().Decode(codes);

        TG721 state;
        ADPCM ours;
        // One code byte becomes two samples of two bytes each, hence the factor of 4.
        ours.SetBlockSize(static_cast<uint32_t>(codes.size() * 4), 1);
        std::vector<int16_t> out(codes.size() * 2);
        ours.Decode16(out.data(), codes.data(), static_cast<uint32_t>(codes.size()));
        size_t clamped = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            // The low nibble comes first: byte 0xA3 yields code 3, then code 10.
            const uint8_t code = i % 2 ? codes[i / 2] >> 4 : codes[i / 2] & 15;
            const int wide = state.Decode(code) * 4;
            // With a decoded value of 9000, wide is 36000: the reference wraps to -29536, while
            // ours must hold 32767.
            ASSERT_EQ(static_cast<int16_t>(wide), expected[i]) << "sample " << i;
            const int held = wide > 32767 ? 32767 : wide < -32768 ? -32768 : wide;
            ASSERT_EQ(out[i], held) << "sample " << i;
            clamped += held != wide;
        }
        if (sig.Pcm.empty()) {
            EXPECT_GT(clamped, 0u) << "arbitrary codes should reach beyond full scale";
        }
    }
}

TEST(CodecAdpcm, EightBitPathCodesTheMappedSamples) {
    const auto speech = Speech();
    // Rounded down to an even count, since a last sample without a partner would get no code.
    std::vector<uint8_t> narrow(speech.size() & ~size_t(1));
    std::vector<int16_t> widened(narrow.size());
    for (size_t i = 0; i < narrow.size(); ++i) {
        narrow[i] = Sample16To8(speech[i]);
        widened[i] = Sample8To16(narrow[i]);
    }
    const auto expected = Reference().Encode(widened);

    ADPCM enc;
    enc.SetBlockSize(static_cast<uint32_t>(narrow.size()), 0);
    std::vector<uint8_t> coded(enc.EncodedSize());
    enc.Encode8(coded.data(), narrow.data());
    ASSERT_EQ(coded, expected);

    ADPCM dec16, dec8;
    dec16.SetBlockSize(static_cast<uint32_t>(narrow.size() * 2), 1);
    dec8.SetBlockSize(static_cast<uint32_t>(narrow.size()), 0);
    std::vector<int16_t> out16(narrow.size());
    std::vector<uint8_t> out8(narrow.size());
    dec16.Decode16(out16.data(), coded.data(), static_cast<uint32_t>(coded.size()));
    dec8.Decode8(out8.data(), coded.data(), static_cast<uint32_t>(coded.size()));
    for (size_t i = 0; i < narrow.size(); ++i)
        ASSERT_EQ(out8[i], Sample16To8(out16[i])) << "sample " << i;
}

TEST(CodecAdpcm, OddSampleCountLeavesTheLastSampleAlone) {
    ADPCM enc, dec;
    ASSERT_EQ(enc.SetBlockSize(7, 0), 7u);
    ASSERT_EQ(enc.EncodedSize(), 3u);
    uint8_t in[7] = {128, 200, 50, 255, 0, 128, 77};
    // Seven samples make three coded bytes; the fourth holds a marker that must survive.
    uint8_t coded[4] = {0, 0, 0, 0xEE};
    enc.Encode8(coded, in);
    EXPECT_EQ(coded[3], 0xEE) << "encoder wrote past its coded size";

    dec.SetBlockSize(7, 0);
    uint8_t out[7];
    std::memset(out, 0x5A, sizeof out);
    dec.Decode8(out, coded, sizeof coded);
    EXPECT_EQ(out[6], 0x5A);
}
