/*
 * Tests how one quality byte becomes a wave format, a block size, a pair of codecs and a display
 * text, and which rates a card offers. ApplyQuality drives a recording target that holds a real
 * TWaveFormat, so derived fields can be checked as well as the order of calls. In the byte, the
 * low three bits pick the rate, 8 means 16 bit, 32 means stereo, and 64 and 128 choose the codec.
 * The rate map is built by asking a card about each rate index, first a fake card and then the
 * virtual one.
 */
#include "platform/audio/TVirtualSoundCard.h"
#include "sound/ADPCM.h"
#include "sound/ApplyQuality.h"
#include "sound/Gsm/GSM.h"
#include "sound/MapWaveFormats.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

constexpr TStreamRole TalkRole = TStreamRole::Talk, RadioRole = TStreamRole::Radio,
                      ConferenceRole = TStreamRole::Conference;

// Records what ApplyQuality does to the engine, on a real format record.
struct FakeSound : TQualityTarget {
    // Takes ownership of both codecs, which lets a test inspect their concrete types after
    // ApplyQuality has returned.
    void SetCodecs(TCodecKind k, std::unique_ptr<TCodec> enc,
                   std::unique_ptr<TCodec> dec) override {
        Kind = k;
        Encoder = std::move(enc);
        Decoder = std::move(dec);
        calls.push_back("codecs");
    }
    void SetChannels(uint16_t c) override {
        Format.SetChannels(c);
        calls.push_back("channels");
    }
    void SetSamplesPerSec(uint32_t r) override {
        Format.SetSamplesPerSec(r);
        calls.push_back("rate");
    }
    void SetBitsPerSample(uint16_t b) override {
        Format.SetBitsPerSample(b);
        calls.push_back("bits");
    }
    // Leaves no entry in calls, so the expected call order in the codec test says nothing about
    // when the flags are set.
    void SetFlags(bool s, bool w) override {
        Stereo = s;
        SixteenBit = w;
    }
    void SetBlockUnits(uint32_t units) override {
        // One unit counts as 640 bytes here, so a block of 1920 bytes in the tables below means
        // that 3 units were requested.
        BlockBytes = units * 640;
        calls.push_back("units");
    }
    TCodecKind Kind = TCodecKind::None;
    std::unique_ptr<TCodec> Encoder, Decoder;
    TWaveFormat Format;
    // Both start as true, so a mono 8-bit case passes only if SetFlags was really called with
    // false.
    bool Stereo = true, SixteenBit = true;
    uint32_t BlockBytes = 0;
    std::vector<std::string> calls;
};

// Plays just the rates put into Rates and keeps each format it is asked about, refused ones
// included. Asked is mutable because the query method is const.
struct FakeCard : TWaveOutQuery {
    std::set<uint32_t> Rates;
    mutable std::vector<TWaveFormat> Asked;
    bool SupportsFormat(const TWaveFormat& f) const override {
        Asked.push_back(f);
        return Rates.count(f.SamplesPerSec) > 0;
    }
};

} // namespace

// The derived fields follow from the others: 2 channels at 16 bits give an alignment of 4, and 4 *
// 44100 gives 176400 bytes per second. The block depends on role as well as format: quality 1
// takes 3 units for talk, 1 for radio and 6 for a conference.
TEST(QualityApply, SetsFormatAndBlockSizeByRoleAndFlags) {
    struct {
        uint8_t Quality;
        TStreamRole Role;
        uint16_t Channels;
        uint32_t Rate;
        uint16_t Bits;
        uint16_t Align;
        uint32_t BytesPerSec;
        uint32_t Block;
    } const cases[] = {
        {1, TalkRole, 1, 8000, 8, 1, 8000, 1920},
        {1, RadioRole, 1, 8000, 8, 1, 8000, 640},
        {1, ConferenceRole, 1, 8000, 8, 1, 8000, 3840},
        {7 | 8 | 32, RadioRole, 2, 44100, 16, 4, 176400, 12800},
        {4, ConferenceRole, 1, 22050, 8, 1, 22050, 3840}, // the 6-unit conference quirk
        {0 | 8, TalkRole, 1, 4000, 16, 2, 8000, 2560},
        {3 | 32 | 64, TalkRole, 1, 16000, 8, 1, 16000, 3840}, // GSM ignores stereo
        {1 | 32 | 128, TalkRole, 2, 8000, 8, 2, 16000, 3840}, // ADPCM keeps it
        {1 | 32 | 192, TalkRole, 1, 8000, 8, 1, 8000, 1920},  // both codec bits: mono
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "quality " << int(c.Quality) << " role " << int(c.Role));
        FakeSound s;
        ApplyQuality(c.Quality, c.Role, s);
        EXPECT_EQ(s.Format.Channels, c.Channels);
        EXPECT_EQ(s.Format.SamplesPerSec, c.Rate);
        EXPECT_EQ(s.Format.BitsPerSample, c.Bits);
        EXPECT_EQ(s.Format.BlockAlign, c.Align);
        EXPECT_EQ(s.Format.AvgBytesPerSec, c.BytesPerSec);
        EXPECT_EQ(s.BlockBytes, c.Block);
        // Compares with the resulting channel count, not with bit 32 of the byte, because a codec
        // choice can force mono.
        EXPECT_EQ(s.Stereo, c.Channels == 2);
        EXPECT_EQ(s.SixteenBit, c.Bits == 16);
    }
}

// With both codec bits set, ADPCM is created, although the text for the same byte names no codec.
TEST(QualityApply, CreatesFreshCodecsByTheCodecField) {
    struct {
        uint8_t Quality;
        TCodecKind Kind;
    } const cases[] = {{1, TCodecKind::None},
                       {1 | 64, TCodecKind::Gsm},
                       {1 | 128, TCodecKind::Adpcm},
                       {1 | 192, TCodecKind::Adpcm}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Quality));
        FakeSound s;
        ApplyQuality(c.Quality, TalkRole, s);
        EXPECT_EQ(s.Kind, c.Kind);
        // Pins the full sequence: codecs come first, and the block units last, once channels, rate
        // and bits are set.
        EXPECT_EQ(s.calls,
                  (std::vector<std::string>{"codecs", "channels", "rate", "bits", "units"}));
        switch (c.Kind) {
        case TCodecKind::None:
            EXPECT_EQ(s.Encoder, nullptr);
            EXPECT_EQ(s.Decoder, nullptr);
            break;
        case TCodecKind::Gsm:
            EXPECT_NE(dynamic_cast<GSM*>(s.Encoder.get()), nullptr);
            EXPECT_NE(dynamic_cast<GSM*>(s.Decoder.get()), nullptr);
            break;
        case TCodecKind::Adpcm:
            EXPECT_NE(dynamic_cast<ADPCM*>(s.Encoder.get()), nullptr);
            EXPECT_NE(dynamic_cast<ADPCM*>(s.Decoder.get()), nullptr);
            break;
        }
        // Encoder and decoder must be two separate objects, unless there is no codec at all.
        EXPECT_TRUE(s.Encoder == nullptr || s.Encoder != s.Decoder);
    }
}

TEST(QualityText, ComposesRateWidthChannelsAndCodec) {
    struct {
        uint8_t Quality;
        const char* Text;
    } const cases[] = {
        {1, " 8,000kHz;8 bit;mono"},
        {65, " 8,000kHz;8 bit;mono;GSM"},
        {1 | 128, " 8,000kHz;8 bit;mono;ADPCM"},
        {1 | 192, " 8,000kHz;8 bit;mono"},
        {7 | 8 | 32, " 44,100kHz;16 bit;stereo"},
        {2 | 32 | 64, " 11,025kHz;8 bit;stereo;GSM"}, // the byte's word, not the forced mono
        {0, " 4,000kHz;8 bit;mono"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QualityText(c.Quality), c.Text) << int(c.Quality);

    // Builds the texts from language entries by key: the unrelated Caption entry has no effect,
    // and there is no entry for mono, which the second check below relies on.
    const auto de = TQualityTexts::FromLanguage({{"StatusBarMessage_kHz", "kHz"},
                                                 {"StatusBarMessage_Bit", "Bit"},
                                                 {"StatusBarMessage_Stereo", "Stereo"},
                                                 {"Caption", "ignored"}});
    EXPECT_EQ(QualityText(3 | 8 | 32, de), " 16,000kHz;16 Bit;Stereo");
    EXPECT_EQ(QualityText(3 | 8, de), " 16,000kHz;16 Bit;mono") << "missing key keeps its default";
    EXPECT_EQ(QualityText(1, TQualityTexts::FromLanguage({{"StatusBarMessage_kHz", ""}})),
              " 8,000;8 bit;mono")
        << "an empty text stays empty";
}

TEST(QualityRates, DisplayTextsByIndex) {
    // Texts are in kHz with a decimal comma, so "11,025" stands for 11025 Hz. The position in this
    // array is the rate index in the quality byte.
    const char* texts[] = {"4,000",  "8,000",  "11,025", "16,000",
                           "22,050", "24,000", "32,000", "44,100"};
    for (uint8_t i = 0; i < 8; ++i)
        EXPECT_STREQ(RateText(i), texts[i]);
}

TEST(QualityMapWaveFormats, HoldsOnlyTheRatesTheCardPlays) {
    FakeCard card;
    card.Rates = {4000, 8000, 11025, 16000, 22050};
    const auto map = BuildMapWaveFormats(card);
    EXPECT_EQ(map, (TMapWaveFormats{
                       {0, "4,000"}, {1, "8,000"}, {2, "11,025"}, {3, "16,000"}, {4, "22,050"}}));
    // All eight rates must be asked about, in index order, even though the card accepts only the
    // first five.
    ASSERT_EQ(card.Asked.size(), 8u);
    for (size_t i = 0; i < card.Asked.size(); ++i) {
        EXPECT_EQ(card.Asked[i].FormatTag, TWaveFormat::PcmFormatTag);
        EXPECT_EQ(card.Asked[i].Channels, 1);
        EXPECT_EQ(card.Asked[i].BitsPerSample, 8);
        EXPECT_EQ(card.Asked[i].SamplesPerSec, RateHz(static_cast<uint8_t>(i)));
    }
    FakeCard none;
    EXPECT_TRUE(BuildMapWaveFormats(none).empty());
}

TEST(QualityMapWaveFormats, VirtualCardThatRefusesOneRateLeavesItOut) {
    TVirtualCardConfig config;
    config.Outputs = {"/dev/null"};
    // 44100 is index 7, so the map keeps seven entries and lacks key 7. Keys are rate indexes and
    // do not depend on how many rates were accepted.
    config.RefusedRates = {44100};
    TVirtualSoundCard card(config);
    const auto map = BuildMapWaveFormats(card);
    EXPECT_EQ(map.size(), 7u);
    EXPECT_EQ(map.count(7), 0u);
    EXPECT_EQ(map.at(1), "8,000");

    TVirtualSoundCard mute(TVirtualCardConfig{});
    EXPECT_TRUE(BuildMapWaveFormats(mute).empty()) << "no output device, no rates";
}
