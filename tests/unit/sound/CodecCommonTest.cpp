#include "sound/ADPCM.h"
#include "sound/Gsm/GSM.h"
#include "sound/SampleWidth.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

struct Maker {
    const char* Name;
    std::function<std::unique_ptr<TCodec>()> Make;
};

const Maker GsmMaker{"GSM", [] { return std::make_unique<GSM>(); }};
const Maker AdpcmMaker{"ADPCM", [] { return std::make_unique<ADPCM>(); }};

} // namespace

TEST(CodecSampleWidth, MapsExtremesWithTruncation) {
    struct {
        uint8_t Narrow;
        int16_t Wide;
    } const toWide[] = {{0, -32767}, {1, -32511}, {127, -255}, {128, 0}, {129, 255}, {255, 32511}};
    for (const auto& c : toWide)
        EXPECT_EQ(Sample8To16(c.Narrow), c.Wide) << int(c.Narrow);

    struct {
        int16_t Wide;
        uint8_t Narrow;
    } const toNarrow[] = {{-32768, 0}, {-32767, 0}, {-1, 127},    {0, 128},
                          {255, 128},  {256, 129},  {32511, 254}, {32767, 255}};
    for (const auto& c : toNarrow)
        EXPECT_EQ(Sample16To8(c.Wide), c.Narrow) << c.Wide;
}

TEST(CodecSizes, FollowTheCodedUnitOfEachCodec) {
    struct {
        const Maker& Codec;
        uint32_t Bytes;
        uint8_t Shift;
        uint32_t Samples;
        uint32_t Encoded;
    } const cases[] = {
        {GsmMaker, 3840, 1, 1920, 396}, // 16-bit talk block: 12 frames
        {GsmMaker, 1920, 0, 1920, 396}, // 8-bit talk block
        {GsmMaker, 321, 1, 160, 33},    // odd byte dropped by the shift
        {GsmMaker, 159, 0, 159, 0},     // less than a frame codes nothing
        {GsmMaker, 479, 0, 479, 66},    // the remainder is not coded
        {AdpcmMaker, 1920, 0, 1920, 960}, {AdpcmMaker, 3840, 1, 1920, 960},
        {AdpcmMaker, 1921, 0, 1921, 960}, {AdpcmMaker, 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Codec.Name << " " << c.Bytes << ">>" << int(c.Shift));
        auto codec = c.Codec.Make();
        EXPECT_EQ(codec->SetBlockSize(c.Bytes, c.Shift), c.Samples);
        EXPECT_EQ(codec->EncodedSize(), c.Encoded);
    }
}

// Silence in, silence out: once the predictors have settled, an all-128 block
// comes back as all 128, on the 8-bit paths the talk default uses.
TEST(CodecSilence, AllMidScaleBlockSettlesToMidScale) {
    for (const auto* m : {&GsmMaker, &AdpcmMaker}) {
        SCOPED_TRACE(m->Name);
        auto enc = m->Make();
        auto dec = m->Make();
        const std::vector<uint8_t> silence(1920, 128);
        std::vector<uint8_t> in, out(1920);
        for (int block = 0; block < 5; ++block) {
            in = silence;
            enc->SetBlockSize(1920, 0);
            dec->SetBlockSize(1920, 0);
            std::vector<uint8_t> coded(enc->EncodedSize());
            enc->Encode8(coded.data(), in.data());
            dec->Decode8(out.data(), coded.data(), static_cast<uint32_t>(coded.size()));
        }
        EXPECT_EQ(out, silence);
    }
}

// A cut datagram: the decoder reads only what came (the input here is exactly
// that long) and decodes the rest as zeros, so it stays in step with the
// encoder just as if the block had been padded by hand.
TEST(CodecShortInput, DecodesWhatCameAndZerosForTheRest) {
    for (const auto* m : {&GsmMaker, &AdpcmMaker}) {
        SCOPED_TRACE(m->Name);
        auto enc = m->Make();
        std::vector<int16_t> speech(1920);
        for (size_t i = 0; i < speech.size(); ++i)
            speech[i] = static_cast<int16_t>(((i * 37) % 200) * 60 - 6000);
        enc->SetBlockSize(3840, 1);
        std::vector<uint8_t> coded(enc->EncodedSize());
        enc->Encode16(coded.data(), speech.data());
        for (const size_t cut : {size_t{0}, size_t{1}, size_t{34}, coded.size() / 2}) {
            SCOPED_TRACE(cut);
            const std::vector<uint8_t> came(coded.begin(), coded.begin() + cut);
            std::vector<uint8_t> padded(coded.size(), 0);
            std::copy(came.begin(), came.end(), padded.begin());
            auto short16 = m->Make();
            auto full16 = m->Make();
            short16->SetBlockSize(3840, 1);
            full16->SetBlockSize(3840, 1);
            std::vector<int16_t> a(1920), b(1920);
            short16->Decode16(a.data(), came.data(), static_cast<uint32_t>(came.size()));
            full16->Decode16(b.data(), padded.data(), static_cast<uint32_t>(padded.size()));
            EXPECT_EQ(a, b);
        }
    }
}
