// The command line chooses the backend in one place.
#include "platform/audio/TAudioBackendChoice.h"

#include <gtest/gtest.h>

namespace {

struct CASE {
    std::vector<std::string> Args;
    std::string Name;  // the backend chosen, when the choice is sound
    std::string Error; // a piece of the error text otherwise
};

TEST(BackendChoice, FollowsAudioThenTheOptionsThenTheRegistry) {
    // The default is read from the registry rather than written as a name, so the rows that expect
    // it hold with ALSA built in and without it.
    const std::string first = TAudioBackendRegistry::Entries().front().Name;
    const std::vector<CASE> cases = {
        {{}, first, ""},
        {{"/minimize"}, first, ""},
        {{"--virtual-out=a.wav"}, "virtual", ""},
        {{"--virtual-in-loop=a.wav", "--virtual-out=b.wav"}, "virtual", ""},
        {{"--audio=virtual"}, "virtual", ""},
        {{"--audio=virtual", "--virtual-out=b.wav"}, "virtual", ""},
        {{"--audio=nosuch"}, "", "no audio backend \"nosuch\""},
        {{"--virtual-bogus=1"}, "", "unknown option --virtual-bogus=1"},
#ifdef QV_HAVE_ALSA
        {{"--audio=alsa"}, "alsa", ""},
        {{"--audio=alsa", "--virtual-out=b.wav"}, "", "no option of the alsa"},
#endif
    };
    // An empty Error marks a row that must succeed, and only then is Name compared. In a failing
    // row Name is left empty and not looked at.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        const auto result = ChooseAudioBackend(c.Args);
        if (c.Error.empty()) {
            EXPECT_EQ(result.Choice.Error(), "");
            EXPECT_EQ(result.Choice.Name(), c.Name);
        } else {
            // Only a piece of the message is matched, so its other wording may change. A refused
            // choice must also make no backend, so Make() has to give null here.
            EXPECT_NE(result.Choice.Error().find(c.Error), std::string::npos)
                << result.Choice.Error();
            EXPECT_FALSE(result.Choice.Make());
        }
    }
}

TEST(BackendChoice, LeavesOtherArgumentsAndMakesTheCardItsOptionsDescribe) {
    // An option given twice adds a second device in the order given, and an empty --virtual-in=
    // still adds an input, one that records silence.
    const auto result = ChooseAudioBackend(
        {"/minimize", "--virtual-in=", "--virtual-out=o.wav", "--virtual-out=p.wav", "--terminal"});
    EXPECT_EQ(result.Rest, (std::vector<std::string>{"/minimize", "--terminal"}));
    const auto backend = result.Choice.Make();
    ASSERT_TRUE(backend);
    EXPECT_EQ(backend->InputDeviceNames(), (std::vector<std::string>{"Virtual input 1 (silence)"}));
    EXPECT_EQ(backend->OutputDeviceNames(),
              (std::vector<std::string>{"Virtual output 1 (o.wav)", "Virtual output 2 (p.wav)"}));
}

TEST(BackendChoice, HelpNamesEveryBackend) {
    const std::string help = TAudioBackendChoice::HelpText();
    // The two spaces and the colon tie the match to a backend's own line of the help, so a name
    // that merely occurs inside an option does not count.
    for (const auto& e : TAudioBackendRegistry::Entries())
        EXPECT_NE(help.find("  " + e.Name + ": "), std::string::npos) << e.Name;
    EXPECT_NE(help.find("--virtual-out=WAV"), std::string::npos);
}

TEST(BackendRegistry, RefusesASecondBackendOfTheSameName) {
    const auto before = TAudioBackendRegistry::Entries().size();
    TAudioBackendEntry twin;
    twin.Name = "virtual";
    twin.Make = [](const std::vector<std::string>&) { return nullptr; };
    EXPECT_FALSE(TAudioBackendRegistry::Register(twin));
    // The registry is shared by the whole process, so a twin that got in would stay there for the
    // tests that run after this one.
    EXPECT_EQ(TAudioBackendRegistry::Entries().size(), before);
}

} // namespace
