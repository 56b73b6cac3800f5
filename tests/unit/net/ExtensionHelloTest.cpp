#include "net/CommandWords.h"
#include "net/TExtensionHello.h"
#include "net/TNetListenThread.h"
#include "platform/IGuiDispatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string Key(64, 'c');
const std::string Instance = "0123456789abcdef";

TExtensionHello Sample(bool answer) {
    TExtensionHello h;
    h.Answer = answer;
    h.Port = 2003;
    h.Key = Key;
    h.Instance = Instance;
    return h;
}

} // namespace

TEST(ExtensionHello, BuildsTheExactBytesAndReadsThemBack) {
    const std::string ask = Sample(false).Build();
    EXPECT_EQ(ask, "QvHello 1 ask 2003 " + Key + " " + Instance);
    EXPECT_EQ(ask.size(), 100u);
    EXPECT_EQ(Sample(true).Build(), "QvHello 1 answer 2003 " + Key + " " + Instance);
    for (bool answer : {false, true})
        EXPECT_EQ(TExtensionHello::Parse(Sample(answer).Build()), Sample(answer));
}

// Whatever a peer that speaks only the common protocol matches, it must not
// match our word, and our word must not take any of theirs.
TEST(ExtensionHello, NoCommandWordAndTheExtensionWordPrefixEachOther) {
    EXPECT_EQ(MatchCommandWord(Sample(false).Build()), std::nullopt);
    for (std::string_view word : CommandWordTexts) {
        EXPECT_FALSE(word.starts_with(TExtensionHello::Word)) << word;
        EXPECT_FALSE(TExtensionHello::Word.starts_with(word)) << word;
        EXPECT_FALSE(TExtensionHello::Matches(word)) << word;
    }
}

TEST(ExtensionHello, RefusesAnythingButAWholeHello) {
    const std::string tail = " " + Key + " " + Instance;
    const std::string cases[] = {
        "",
        "QvHello",
        "QvHello ",
        "QvHellox 1 ask 2003" + tail,
        "QvHello 0 ask 2003" + tail,   // no version 0
        "QvHello 01 ask 2003" + tail,  // leading zero
        "QvHello 256 ask 2003" + tail, // beyond a byte
        "QvHello 1 Ask 2003" + tail,   // the kind is case-sensitive
        "QvHello 1 ask 0" + tail,      // no port 0
        "QvHello 1 ask 65536" + tail,  // beyond 16 bits
        "QvHello 1 ask -5" + tail,     //
        "QvHello 1 ask +5" + tail,     //
        "QvHello 1 ask 2003 " + std::string(63, 'c') + " " + Instance,
        "QvHello 1 ask 2003 " + std::string(64, 'C') + " " + Instance, // lowercase only
        "QvHello 1 ask 2003 " + Key + " 0123456789abcde",
        "QvHello 1 ask 2003 " + Key + " " + Instance + " extra", // version 1 has five fields
        "QvHello 1 ask  2003" + tail,                            // an empty field
        "QvHello 1 ask 2003" + tail + " ",
        "QvHello 1 ask 2003" + tail + std::string(1, '\0'),
        "QvHello 1 ask 2003" + tail + "\n",
        "QvHello 1 ask 2003 " + Key +
            " 0123456789abcd\xe9"
            "f",
    };
    for (const std::string& bytes : cases)
        EXPECT_EQ(TExtensionHello::Parse(bytes), std::nullopt) << bytes;
}

TEST(ExtensionHello, ALaterVersionMayAddFields) {
    auto hello = TExtensionHello::Parse("QvHello 2 answer 40000 " + Key + " " + Instance +
                                        " more fields=later");
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->Version, 2u);
    EXPECT_TRUE(hello->Answer);
    EXPECT_EQ(hello->Port, 40000);
}

TEST(ExtensionHello, TheReceiveThreadHandsOnlyTheWordToItsHandler) {
    TUDPServer endpoint("127.0.0.1", "0");
    NET_INFORMATION net;
    TInlineGuiDispatcher gui;
    CommandBlock block;
    TNetListenThread thread(endpoint, net, gui, block);
    int extension = 0, exits = 0;
    thread.SetHandler(TCommandWord::Exit, [&](CommandBlock&) { ++exits; });
    block.SetReceived("10.0.0.2", Sample(false).Build());
    EXPECT_FALSE(thread.Dispatch()); // no handler yet: dropped like any unknown word
    thread.SetExtensionHandler([&](CommandBlock&) { ++extension; });
    EXPECT_TRUE(thread.Dispatch());
    block.SetReceived("127.0.0.1", Sample(false).Build());
    EXPECT_FALSE(thread.Dispatch()); // loopback, as for every word
    block.SetReceived("10.0.0.2", "Exit QvHello");
    EXPECT_TRUE(thread.Dispatch());
    block.SetReceived("10.0.0.2", "Qv");
    EXPECT_FALSE(thread.Dispatch());
    EXPECT_EQ(extension, 1);
    EXPECT_EQ(exits, 1);
}
