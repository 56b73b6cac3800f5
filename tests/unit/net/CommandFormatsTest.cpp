/*
 * Pins the text and byte formats of the control commands. Matching picks a command word from the
 * start of a payload; the discovery packet is encoded, compared byte by byte and parsed back from
 * a receive area; the text commands are built and read as strings. Exact lengths and bytes are
 * spelled out because peers parse the same layout, so a changed expectation here means a changed
 * wire format.
 */
#include "net/CommandBlock.h"
#include "net/CommandWords.h"
#include "net/TDiscoveryPacket.h"
#include "net/TextCommands.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

// A packet with every text filled and state Idle, which adds no trailer. IsReply is not set, so it
// encodes as WhoIsThere.
TDiscoveryPacket SamplePacket() {
    TDiscoveryPacket p;
    p.Nick = "Ann";
    p.ComputerName = "ws-7";
    p.Login = "ann";
    p.UserId = std::string(32, 'a');
    p.State = ManagerState::Idle;
    p.OsMajor = 6;
    p.OsMinor = 1;
    p.OsPlatform = 2;
    p.VersionNumbers = {1, 0, 0, 4};
    return p;
}

} // namespace

// A payload matches when it starts with a command word, with no check of what follows: "Messages
// for you" is a Message. Case matters, leading spaces are not skipped, and a shortened word such
// as "Exi" matches nothing.
TEST(CommandWords, MatchByPrefixInTableOrder) {
    struct Case {
        std::string payload;
        std::optional<TCommandWord> expected;
    };
    const Case cases[] = {
        {"WhoIsThere x", TCommandWord::WhoIsThere},
        {"ThereIs ", TCommandWord::ThereIs},
        {"Messages for you", TCommandWord::Message},
        {"ChatMessage main hi", TCommandWord::ChatMessage},
        {"ReceiveMessage Bob", TCommandWord::ReceiveMessage},
        {"Exiting", TCommandWord::Exit},
        {"RemoveUserFromConference 1.2.3.4 0 1", TCommandWord::RemoveUserFromConference},
        {"Rename", TCommandWord::Rename},
        {"Busy", TCommandWord::Busy},
        {"", std::nullopt},
        {"whoIsThere", std::nullopt},
        {"Exi", std::nullopt},
        {" Exit", std::nullopt},
        {"Hello", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchCommandWord(c.payload), c.expected) << c.payload;
    // Shows that no word is hidden by an earlier one that is its prefix, and that the enum values
    // follow the order of the table. A word added in the wrong place fails here.
    for (std::size_t i = 0; i < CommandWordCount; ++i)
        EXPECT_EQ(MatchCommandWord(CommandWordTexts[i]), static_cast<TCommandWord>(i))
            << CommandWordTexts[i];
}

// "WhoIsThere " takes 11 bytes, three empty texts 3, the user id with its zero 33 and the fixed
// block 9: 56 in total. "ThereIs " is three bytes shorter, hence 53.
TEST(DiscoveryPacket, IdleSenderWithEmptyTextsHasExactLengths) {
    TDiscoveryPacket p;
    p.UserId = std::string(32, '0');
    EXPECT_EQ(p.Encode().size(), 56u);
    p.IsReply = true;
    EXPECT_EQ(p.Encode().size(), 53u);
}

TEST(DiscoveryPacket, LayoutIsByteExact) {
    TDiscoveryPacket p = SamplePacket();
    // The s suffix keeps the embedded zeros. The nine fixed bytes are the state (0xFF for Idle),
    // three for the system, four version numbers and the suffix, a space.
    std::string expected = "WhoIsThere Ann\0ws-7\0ann\0"s + std::string(32, 'a') + '\0' +
                           "\xFF\x06\x01\x02\x01\x00\x00\x04 "s;
    EXPECT_EQ(p.Encode(), expected);
}

// The trailer follows the fixed block and depends on the state: a speaker adds one quality byte, a
// conference owner adds the digest, a zero and a quality byte. With a 32-character digest that
// makes 34 bytes.
TEST(DiscoveryPacket, TrailersByState) {
    TDiscoveryPacket p = SamplePacket();
    std::string base = p.Encode();
    p.State = ManagerState::Speaker;
    p.SpeakerQuality = 0x35;
    EXPECT_EQ(p.Encode().size(), base.size() + 1);
    EXPECT_EQ(p.Encode().back(), '\x35');

    p.State = ManagerState::ConferenceOwner;
    p.ConferenceQuality = 0x12;
    // Empty password: the zero byte still comes, then the quality.
    EXPECT_EQ(p.Encode().substr(base.size()), "\0\x12"s);
    p.ConferenceDigest = std::string(32, 'f');
    EXPECT_EQ(p.Encode().substr(base.size()), std::string(32, 'f') + "\0\x12"s);
}

TEST(DiscoveryPacket, RoundTripThroughReceiveArea) {
    // 200 is no state of ours: a peer's byte comes back as it was sent.
    for (ManagerState state : {ManagerState::Idle, ManagerState::Speaker,
                               ManagerState::ConferenceOwner, ManagerState{200}}) {
        for (const char* digest : {"", "0123456789abcdef0123456789abcdef"}) {
            TDiscoveryPacket p = SamplePacket();
            // Tying the reply flag to one state sends both command words through the round trip.
            p.IsReply = state == ManagerState::Speaker;
            p.State = state;
            // Set for all states on purpose: just a speaker transmits it, so in the other states
            // the parsed value must be 0, not 9.
            p.SpeakerQuality = 9;
            p.ConferenceDigest = state == ManagerState::ConferenceOwner ? digest : "";
            p.ConferenceQuality = state == ManagerState::ConferenceOwner ? 17 : 0;
            CommandBlock block;
            block.SetReceived("10.0.0.2", p.Encode());
            // Parses the whole receive area, not the sent length, so the zero fill behind the
            // packet must not be mistaken for content.
            auto parsed = TDiscoveryPacket::Parse(block.PayloadArea());
            ASSERT_TRUE(parsed);
            EXPECT_EQ(parsed->IsReply, p.IsReply);
            EXPECT_EQ(parsed->Nick, p.Nick);
            EXPECT_EQ(parsed->ComputerName, p.ComputerName);
            EXPECT_EQ(parsed->Login, p.Login);
            EXPECT_EQ(parsed->UserId, p.UserId);
            EXPECT_EQ(parsed->State, state);
            EXPECT_EQ(parsed->VersionNumbers, p.VersionNumbers);
            EXPECT_EQ(parsed->VersionSuffix, ' ');
            EXPECT_EQ(parsed->SpeakerQuality, state == ManagerState::Speaker ? 9 : 0);
            EXPECT_EQ(parsed->ConferenceDigest, p.ConferenceDigest);
            EXPECT_EQ(parsed->ConferenceQuality, p.ConferenceQuality);
        }
    }
}

TEST(DiscoveryPacket, TruncatedPayloadsStayInsideTheArea) {
    std::string full = SamplePacket().Encode();
    // Cut at every length: fails before the nine bytes are complete, never
    // reads beyond the view.
    for (std::size_t n = 0; n < full.size(); ++n) {
        std::string cut = full.substr(0, n);
        EXPECT_FALSE(TDiscoveryPacket::Parse(cut)) << n;
    }
    // Idle has no trailer, so the full length is the shortest one that parses.
    EXPECT_TRUE(TDiscoveryPacket::Parse(full));
    // A text that runs to the end of a full 2000-byte area without a zero.
    std::string filled = "ThereIs " + std::string(CommandBlock::PayloadSize - 8, 'x');
    CommandBlock block;
    block.SetReceived("10.0.0.2", filled);
    // The word takes 8 bytes and the x characters the remaining 1992, so the nick never finds its
    // closing zero and parsing must fail.
    EXPECT_FALSE(TDiscoveryPacket::Parse(block.PayloadArea()));
}

TEST(TextCommands, BuildersGiveExactText) {
    using namespace TextCommands;
    EXPECT_EQ(BuildExit("Ann"), "Exit Ann");
    EXPECT_EQ(BuildIamAbsent("ws-7"), "IamAbsent ws-7");
    EXPECT_EQ(BuildIamComeBack("ws-7"), "IamComeBack ws-7");
    EXPECT_EQ(BuildRename("New Name"), "Rename New Name");
    EXPECT_EQ(BuildReceiveMessage("Bob"), "ReceiveMessage Bob");
    EXPECT_EQ(BuildMessage("Ann", "a:b c"), "Message Ann:a:b c");
    EXPECT_EQ(BuildChatMessage("hello all"), "ChatMessage main hello all");
}

// The limit applies to the typed part, so word and name stay whole in front of MaxTypedText
// characters. A rename is instead limited as a whole command, to MaxPayload.
TEST(TextCommands, LongTypedTextIsCutBeforeTheWordAndName) {
    using namespace TextCommands;
    std::string text(3000, 'z');
    EXPECT_EQ(BuildMessage("Ann", text), "Message Ann:" + std::string(MaxTypedText, 'z'));
    EXPECT_EQ(BuildChatMessage(text), "ChatMessage main " + std::string(MaxTypedText, 'z'));
    EXPECT_EQ(BuildRename(text).size(), MaxPayload);
}

TEST(TextCommands, Readers) {
    using namespace TextCommands;
    // The first colon ends the name, so later colons belong to the text. It also means that a name
    // containing a colon would not come back whole.
    auto m = ParseMessage("Message Ann:time: 10:30");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Name, "Ann");
    EXPECT_EQ(m->Text, "time: 10:30");
    // Without a colon there is no name to split off, and the result is empty rather than a message
    // with blank fields.
    EXPECT_FALSE(ParseMessage("Message no colon here"));
    EXPECT_FALSE(ParseMessage("Message"));

    EXPECT_EQ(ParseRename("Rename Big Bob"), "Big Bob");
    EXPECT_EQ(ParseRename("Rename"), "");
    // The word after the command is skipped whatever it says, and the double space inside the text
    // is kept. A missing text gives an empty string, as with Argument and ParseRename.
    EXPECT_EQ(ParseChatMessage("ChatMessage lobby hello  there"), "hello  there");
    EXPECT_EQ(ParseChatMessage("ChatMessage main"), "");
    EXPECT_EQ(Argument("Exit Ann Lee"), "Ann Lee");
    EXPECT_EQ(Argument("Exit"), "");
}
