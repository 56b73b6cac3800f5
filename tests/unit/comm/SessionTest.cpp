#include "comm/manager/TMainTimer.h"
#include "comm/manager/TQVMan.h"
#include "comm/manager/TQVSession.h"
#include "comm/peers/TNickRule.h"
#include "net/TUDPServer.h"
#include "platform/IGuiDispatcher.h"
#include "platform/audio/TVirtualSoundCard.h"
#include "settings/TQVSettingsRepository.h"
#include "sound/TSound.h"

#include <gtest/gtest.h>

namespace {

TEST(Session, NickFollowsNickType) {
    // Types 0, 1 and 2 pick the computer name, the login and the chosen nickname. An unknown type
    // such as 7 falls back to the computer name.
    struct Case {
        int type;
        std::string nick;
    } cases[] = {{0, "box"}, {1, "login"}, {2, "chosen"}, {7, "box"}};
    for (const auto& c : cases) {
        TQVMan man;
        TQVSettingsRepository repo;
        TQVSession session(man, repo);
        man.Net().ComputerName = "box";
        man.Net().Login = "login";
        repo.Nickname = "chosen";
        repo.NickType = c.type;
        session.ChooseNick();
        EXPECT_EQ(man.Net().Nick, c.nick) << c.type;
    }
    // A hand-edited settings file cannot start a copy with a nick whose
    // "Rename" would not fit its command text: the same cut as the options.
    TQVMan man;
    TQVSettingsRepository repo;
    TQVSession session(man, repo);
    repo.Nickname = std::string(2000, 'n');
    repo.NickType = 2;
    session.ChooseNick();
    EXPECT_EQ(man.Net().Nick.size(), TNickRule::MaxLength);
}

TEST(Session, TargetsFromTheNetworkSettings) {
    // Three targets is the limit, and the subnet broadcast counts as one of them. The list holds
    // four addresses, so two fit behind the broadcast and three fit without it. The closing ";"
    // adds no empty target.
    struct Case {
        bool subnet, list;
        std::vector<std::string> targets;
    } cases[] = {
        {true, false, {"10.1.255.255"}},
        {true, true, {"10.1.255.255", "10.9.0.1", "10.9.0.2"}}, // three at start-up
        {false, true, {"10.9.0.1", "10.9.0.2", "10.9.0.3"}},
        {false, false, {}},
    };
    for (const auto& c : cases) {
        TQVMan man;
        TQVSettingsRepository repo;
        TQVSession session(man, repo);
        man.Net().BroadcastAddresses = {"10.1.255.255"};
        repo.UseUserSubnet = c.subnet;
        repo.SendToAllNetIP = c.list;
        repo.SendToAllNetIPList = "10.9.0.1;10.9.0.2;10.9.0.3;10.9.0.4;";
        TInlineGuiDispatcher gui;
        ASSERT_TRUE(session.StartNetwork(gui, "0")); // an ephemeral port, not 2000
        EXPECT_EQ(session.Control()->Targets, c.targets);
        EXPECT_EQ(man.Control, session.Control());
    }
}

TEST(Session, SoundStepsWithAndWithoutAMicrophone) {
    for (bool microphone : {false, true}) {
        TVirtualCardConfig config;
        config.Outputs.push_back("/dev/null");
        if (microphone)
            config.Inputs.push_back({"", false});
        TSound sound;
        sound.SetBackend(std::make_unique<TVirtualSoundCard>(config));
        TQVMan man;
        TQVSettingsRepository repo;
        TQVSession session(man, repo);
        TMainTimer timer(man);
        EXPECT_EQ(session.StartSound(sound, timer), microphone);
        EXPECT_EQ(man.StatusBar().Shown(), microphone ? "" : "Sound card is not find");
        EXPECT_EQ(man.StatusBar().StatusHoldTicks(), microphone ? 0 : 15);
        EXPECT_EQ(sound.BaseSound().MixerOpen(), microphone);
        EXPECT_NE(man.Sounds, nullptr);
        ASSERT_TRUE(timer.PlaybackActive);
        EXPECT_FALSE(timer.PlaybackActive());
    }
}

} // namespace

#include "platform/AppPaths.h"

#include <filesystem>
#include <fstream>

namespace {

// Moves the application folder to a fresh temporary one for the life of the object, and puts the
// old one back even when a test returns early from an ASSERT.
struct TempAppDir {
    std::string Path;
    // Member initialisers run before the constructor's body, so this reads the old folder before
    // SetAppDir replaces it.
    std::string Previous = AppPaths::AppDir();
    TempAppDir() {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/qvsession-XXXXXX";
        Path = mkdtemp(tmpl);
        AppPaths::SetAppDir(Path);
    }
    ~TempAppDir() {
        AppPaths::SetAppDir(Previous);
        std::filesystem::remove_all(Path);
    }
};

TEST(Session, ChosenNickIsSavedAndOpensTheMessagesLog) {
    TempAppDir dir;
    std::filesystem::create_directory(dir.Path + "/Logs");
    {
        // The inner block is the first run. Leaving it destroys the session and manager, so the
        // second set below starts from what is on disk.
        TQVMan man;
        TQVSettingsRepository repo;
        TQVSession session(man, repo);
        session.LoadSettings(); // first run: writes the defaults
        EXPECT_EQ(man.Settings().AppDir, dir.Path);
        EXPECT_TRUE(man.MessagesLog().IsOpen());
        session.SetNickname("Zed");
    }
    TQVMan man;
    TQVSettingsRepository repo;
    TQVSession session(man, repo);
    session.LoadSettings();
    // SetNickname must save the type along with the name: with another type, ChooseNick would pass
    // over the saved "Zed".
    EXPECT_EQ(repo.NickType, 2);
    EXPECT_EQ(repo.Nickname, "Zed");
    session.ChooseNick();
    EXPECT_EQ(man.Net().Nick, "Zed");
    std::ifstream log(dir.Path + "/Logs/Messages.txt");
    std::string all((std::istreambuf_iterator<char>(log)), {});
    EXPECT_FALSE(all.empty()); // the first run's start and end lines
}

TEST(Session, ASaveThatFailsIsShownOnTheStatusBar) {
    TempAppDir dir;
    {
        // The settings file has to exist before its write permission can be taken away, hence this
        // run.
        TQVMan man;
        TQVSettingsRepository repo;
        TQVSession session(man, repo);
        session.LoadSettings(); // first run
    }
    const std::string conf = dir.Path + "/Quorvane.conf";
    std::filesystem::permissions(conf, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read);
    TQVMan man;
    TQVSettingsRepository repo;
    // Keeps this file inside the temporary folder too; it is set before LoadSettings runs.
    repo.RegistryFile = dir.Path + "/Registry.conf";
    TQVSession session(man, repo);
    session.LoadSettings();
    session.SetNickname("Zed");
    EXPECT_EQ(man.StatusBar().Shown(), "Settings not saved: " + conf + " is read-only");
}

} // namespace
