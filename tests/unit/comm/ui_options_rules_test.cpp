/*
 * Checks the rules behind the options dialog as plain functions and small models, without any
 * window: the address list and its limits, the packed quality byte, nick choice and renaming,
 * translucency, and the network plan. The last part covers sound files, first as header bytes in
 * memory and then as real paths, and the conversion of dialog filters. The tests share no state;
 * WavHeader supplies the bytes for both sound file tests.
 */
#include "comm/present/FileDialogFilter.h"
#include "comm/present/TIPListModel.h"
#include "comm/present/TOptionsModel.h"
#include "comm/present/TSoundFileCheck.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(UiIPList, RefillStopsAtTheLimit) {
    TIPListModel list;
    list.Refill("10.0.0.1;10.0.0.2;10.0.0.3;", true);
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
    list.Refill("10.0.0.1;10.0.0.2;10.0.0.3;10.0.0.4;", false);
    EXPECT_EQ(list.Entries().size(), 3u);
    list.Refill("10.0.0.1;;10.0.0.5", false);
    EXPECT_EQ(list.Entries(), (std::vector<std::string>{"10.0.0.1", "10.0.0.5"}));
    list.Refill("", false);
    EXPECT_TRUE(list.Entries().empty());
}

TEST(UiIPList, AddRemoveEditAndTheUserSubnetLimit) {
    TIPListModel list;
    EXPECT_TRUE(list.Add("10.0.0.1", true));
    EXPECT_FALSE(list.Add("", true));
    EXPECT_TRUE(list.Add("10.0.0.2", true));
    EXPECT_FALSE(list.Add("10.0.0.3", true)); // full while the own subnet is used
    // The same address that was just refused fits now, because false raises the limit from two to
    // three.
    EXPECT_TRUE(list.Add("10.0.0.3", false));
    EXPECT_FALSE(list.Add("10.0.0.4", false));

    EXPECT_FALSE(list.Edit(0, "1.1.1.1", true)); // the first entry is fixed
    EXPECT_TRUE(list.Edit(0, "1.1.1.1", false));
    EXPECT_TRUE(list.Edit(1, "2.2.2.2", true));
    EXPECT_FALSE(list.Edit(-1, "x", false));
    EXPECT_FALSE(list.Edit(3, "x", false));
    EXPECT_EQ(list.Serialize(), "1.1.1.1;2.2.2.2;10.0.0.3;");

    // Turning the subnet on lowers the limit to two, so the list loses its third entry at the end.
    list.UserSubnetTurnedOn();
    EXPECT_EQ(list.Serialize(), "1.1.1.1;2.2.2.2;");
    // Indexes outside the list must be ignored; the final text shows that just the removal of
    // entry 0 took effect.
    list.Remove(-1);
    list.Remove(5);
    list.Remove(0);
    EXPECT_EQ(list.Serialize(), "2.2.2.2;");
}

// The byte packs the rate in its low bits, the two sound flags as 0x28 together, and the codec in
// the top two bits: 0x00 PCM, 0x40 GSM, 0x80 ADPCM. The second argument is a position in the rate
// list, not the rate itself.
TEST(UiOptionsQuality, RebuildDropsStereoAndSixteenBitFromTalk) {
    const std::vector<uint8_t> rates = {1, 2, 3, 4}; // list order of the frequency lists
    // 0x29: rate 1, 16-bit, stereo. PCM at the same rate leaves 0x01.
    EXPECT_EQ(TOptionsModel::RebuildTalkQuality(0x29, 0, TOptionsModel::CodecPcm, rates), 0x01);
    // Position 2 holds rate 3, and GSM adds 0x40, giving 0x43.
    EXPECT_EQ(TOptionsModel::RebuildTalkQuality(0x01, 2, TOptionsModel::CodecGsm, rates), 0x43);
    // The old codec bits 0xC0 must be cleared first: rate 4 with 0x80 gives 0x84, where merely
    // adding bits would leave 0xC4.
    EXPECT_EQ(TOptionsModel::RebuildTalkQuality(0xC1, 3, TOptionsModel::CodecAdpcm, rates), 0x84);
    // No frequency chosen keeps the rate bits but still sets the codec.
    EXPECT_EQ(TOptionsModel::RebuildTalkQuality(0x42, -1, TOptionsModel::CodecAdpcm, rates), 0x82);
    // Unlike talk, the speaker byte can carry both flags: rate 2 plus 0x28 is 0x2A. The next call
    // passes false twice and must clear them, leaving 0x40 + 2 = 0x42.
    EXPECT_EQ(
        TOptionsModel::RebuildSpeakerQuality(0x01, 1, TOptionsModel::CodecPcm, true, true, rates),
        0x2A);
    EXPECT_EQ(
        TOptionsModel::RebuildSpeakerQuality(0x2A, 1, TOptionsModel::CodecGsm, false, false, rates),
        0x42);
}

// The reverse direction: bits are masked out before the lookup, so 0x44 yields rate 4 at position
// 3. Rate 7 is not in the list and codec bits 0xC0 name no codec, so both give -1.
TEST(UiOptionsQuality, PositionsFromTheStoredByte) {
    const std::vector<uint8_t> rates = {1, 2, 3, 4};
    EXPECT_EQ(TOptionsModel::FrequencyPosition(0x29, rates), 0);
    EXPECT_EQ(TOptionsModel::FrequencyPosition(0x44, rates), 3);
    EXPECT_EQ(TOptionsModel::FrequencyPosition(0x07, rates), -1);
    EXPECT_EQ(TOptionsModel::CodecPosition(0x01), 0);
    EXPECT_EQ(TOptionsModel::CodecPosition(0x41), 1);
    EXPECT_EQ(TOptionsModel::CodecPosition(0x81), 2);
    EXPECT_EQ(TOptionsModel::CodecPosition(0xC1), -1);
    EXPECT_TRUE(TOptionsModel::QualityStereo(0x29));
    EXPECT_TRUE(TOptionsModel::QualitySixteenBit(0x29));
}

// Types 0, 1 and 2 pick the first, second and third name; an unknown type such as 7 falls back to
// the first.
TEST(UiOptionsNick, TypeChoosesTheNickAndOnlyAChangeRenames) {
    EXPECT_EQ(TNickRule::ForType(0, "DESK", "olga", "Olga"), "DESK");
    EXPECT_EQ(TNickRule::ForType(1, "DESK", "olga", "Olga"), "olga");
    EXPECT_EQ(TNickRule::ForType(2, "DESK", "olga", "Olga"), "Olga");
    EXPECT_EQ(TNickRule::ForType(7, "DESK", "olga", "Olga"), "DESK");

    EXPECT_EQ(TOptionsModel::RenameCommand("DESK", "Olga"),
              std::optional<std::string>("Rename Olga"));
    EXPECT_EQ(TOptionsModel::RenameCommand("Olga", "Olga"), std::nullopt);
    // A very long name is cut so the command fits its 1000-byte text.
    const auto longRename = TOptionsModel::RenameCommand("a", std::string(2000, 'n'));
    ASSERT_TRUE(longRename);
    // The 7 is the length of "Rename " with its space; the limit applies to the nick alone.
    EXPECT_EQ(longRename->size(), 7 + TOptionsModel::MaxNickLength);
}

// The alpha rises evenly from 127 at 0 to 255 at 50, so 25 lands on 191; larger values stay at
// 255.
TEST(UiOptionsView, TranslucencyAlpha) {
    EXPECT_EQ(TOptionsModel::TranslucencyAlpha(0), 127);
    EXPECT_EQ(TOptionsModel::TranslucencyAlpha(25), 191);
    EXPECT_EQ(TOptionsModel::TranslucencyAlpha(50), 255);
    EXPECT_EQ(TOptionsModel::TranslucencyAlpha(80), 255);
}

// The address list is stored even when it is not used: the first plan targets just the broadcast
// address yet keeps both entries in StoredIPList.
TEST(UiOptionsNetwork, PlanTargetsAndRediscovery) {
    TOptionsModel::TNetworkChoice choice;
    choice.IPList = {"10.1.0.5", "10.2.0.5"};
    auto plan = TOptionsModel::PlanNetworkApply(choice, {"192.168.1.255"});
    EXPECT_FALSE(plan.Rediscover);
    EXPECT_EQ(plan.Targets, (std::vector<std::string>{"192.168.1.255"}));
    EXPECT_EQ(plan.StoredIPList, "10.1.0.5;10.2.0.5;");

    choice.UseUserSubnet = false;
    choice.UseIPList = true;
    choice.AutoDetection = false;
    // The blanks inside the mask text must survive into the plan unchanged.
    choice.MaskText = "255.255.0  .0  ";
    plan = TOptionsModel::PlanNetworkApply(choice, {"192.168.1.255"});
    EXPECT_TRUE(plan.Rediscover);
    EXPECT_EQ(plan.SubnetMask, "255.255.0  .0  ");
    EXPECT_EQ(plan.Targets, choice.IPList);

    // MaskText still holds the earlier mask here, but with detection on the plan must leave
    // SubnetMask empty.
    choice.PreviousAutoDetection = false;
    choice.AutoDetection = true;
    plan = TOptionsModel::PlanNetworkApply(choice, {});
    EXPECT_TRUE(plan.Rediscover);
    EXPECT_EQ(plan.SubnetMask, "");
}

namespace {
// Builds a zero-filled WAV start: tags at 0, 8 and 12, the little-endian format length at 16 and
// the data tag right after the format chunk. The total must be at least 20, because the length
// bytes are written without a bounds check.
std::vector<uint8_t> WavHeader(uint32_t formatLength, const char* dataTag, size_t total) {
    std::vector<uint8_t> bytes(total, 0);
    auto put = [&](size_t at, const char* text) {
        for (size_t i = 0; text[i] && at + i < bytes.size(); ++i)
            bytes[at + i] = static_cast<uint8_t>(text[i]);
    };
    put(0, "RIFF");
    put(8, "WAVEfmt ");
    for (int i = 0; i < 4; ++i)
        bytes[16 + i] = static_cast<uint8_t>(formatLength >> (8 * i));
    // The sum is 32-bit: length 0xFFFFFFF0 plus 20 wraps to 4, so the tag lands inside the buffer,
    // where a check with the same wrapping sum would find it.
    put(20 + formatLength, dataTag);
    return bytes;
}
} // namespace

TEST(UiSoundFileCheck, HeaderRules) {
    struct Case {
        std::vector<uint8_t> Bytes;
        bool Playable;
    };
    // With a 16-byte format chunk the data tag ends at byte 40, so this file is refused purely for
    // being under 46 bytes.
    auto shortFile = WavHeader(16, "data", 45);
    auto badTag = WavHeader(16, "data", 60);
    badTag[12] = 'X';
    const Case cases[] = {
        {WavHeader(16, "data", 60), true},
        {WavHeader(18, "data", 46), true},  // longest format chunk, exactly 46 bytes
        {WavHeader(19, "data", 80), false}, // format chunk too long
        {WavHeader(16, "LIST", 60), false},
        {shortFile, false},
        {badTag, false},
        {WavHeader(0xFFFFFFF0u, "data", 60), false}, // a length that wraps around
    };
    for (const auto& c : cases)
        EXPECT_EQ(TSoundFileCheck::HeaderIsPlayable(c.Bytes.data(), c.Bytes.size()), c.Playable);
}

TEST(UiSoundFileCheck, ReadsRealFiles) {
    const std::string path = ::testing::TempDir() + "/ui_sound_check_" + std::to_string(getpid());
    const auto bytes = WavHeader(16, "data", 100);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is checked.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(TSoundFileCheck::FileIsPlayable(path));
    std::filesystem::resize_file(path, 40);
    EXPECT_FALSE(TSoundFileCheck::FileIsPlayable(path));
    std::filesystem::remove(path);
    EXPECT_FALSE(TSoundFileCheck::FileIsPlayable(path));
    std::filesystem::create_directory(path);
    EXPECT_FALSE(TSoundFileCheck::FileIsPlayable(path));
    std::filesystem::remove(path);
    // Opening a FIFO for reading normally blocks until a writer appears, so a plain open would
    // hang the test here.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_FALSE(TSoundFileCheck::FileIsPlayable(path)); // and does not wait for a writer
    std::filesystem::remove(path);
}

// Each name and pattern pair becomes "name (patterns)", joined by ";;", with semicolons between
// patterns turned into spaces. An empty name is replaced by its pattern, and a pair with an empty
// pattern is dropped while later pairs still count.
TEST(UiFileDialogFilter, WindowsPairsBecomeNameFilters) {
    const std::pair<const char*, const char*> table[] = {
        {"WAV Sound files|*.wav", "WAV Sound files (*.wav)"},
        {"Text files|*.txt|Log files|*.log", "Text files (*.txt);;Log files (*.log)"},
        {"Sounds|*.wav;*.WAV", "Sounds (*.wav *.WAV)"},
        {"WAV|*.wav|*.wav", "WAV (*.wav)"}, // a name with no pattern after it ends the list
        {"|*.wav", "*.wav (*.wav)"},
        {"Only a name", ""},
        {"Empty pattern||Log|*.log", "Log (*.log)"},
        {"", ""},
    };
    for (auto [windows, names] : table)
        EXPECT_EQ(NameFilters(windows), names) << windows;
}
