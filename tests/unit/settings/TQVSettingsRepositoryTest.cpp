#include "settings/TQVSettingsRepository.h"
#include "settings/TConfigFile.h"
#include "settings/TRegistryStore.h"
#include "tests/common/TFilePermissionGuard.h"
#include "tests/unit/settings/TestTempDir.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string FirstRunFile = "[AudioQuality]\r\n"
                                 "AudioSpeakerState=1\r\n"
                                 "AudioTalkState=1\r\n"
                                 "\r\n"
                                 "[Autoresponder]\r\n"
                                 "AutoPhoneUp=TRUE\r\n"
                                 "AutoPhoneUpWaitTime=10\r\n"
                                 "\r\n"
                                 "[Logs]\r\n"
                                 "EnableMessages=FALSE\r\n"
                                 "LogMessages=.\\Logs\\Messages.txt\r\n"
                                 "\r\n"
                                 "[Network]\r\n"
                                 "AutoDetection=TRUE\r\n"
                                 "IPMask=\r\n"
                                 "NickType=0\r\n"
                                 "Nickname=\r\n"
                                 "SendToAllNetIP=FALSE\r\n"
                                 "SendToAllNetIPList=\r\n"
                                 "UseUserSubnet=TRUE\r\n"
                                 "\r\n"
                                 "[SoundDevices]\r\n"
                                 "ConferenceInSoundDevice=0\r\n"
                                 "ConferenceOutSoundDevice=0\r\n"
                                 "ListenerOutSoundDevice=0\r\n"
                                 "SpeakerInSoundDevice=0\r\n"
                                 "TalkInSoundDevice=0\r\n"
                                 "TalkOutSoundDevice=0\r\n"
                                 "\r\n"
                                 "[Sounds]\r\n"
                                 "DisableSoundMessages=FALSE\r\n"
                                 "SndBusy=\r\n"
                                 "SndCreateSpeaker=\r\n"
                                 "SndDeleteSpeaker=\r\n"
                                 "SndEntry=.\\Sounds\\Entry.wav\r\n"
                                 "SndExit=.\\Sounds\\Exit.wav\r\n"
                                 "SndMessage=.\\Sounds\\Message.wav\r\n"
                                 "SndReceiveMsg=.\\Sounds\\ReceiveMsg.wav\r\n"
                                 "SndRingin=.\\Sounds\\Ringin.wav\r\n"
                                 "\r\n"
                                 "[View]\r\n"
                                 "Language=QV_en.lng\r\n"
                                 "\r\n";

// Gives each test its own folder for both stores, so that the repository under test leaves the
// user's real configuration alone. dir is declared first and therefore destroyed last, after the
// objects that use its paths.
class Repository : public ::testing::Test {
protected:
    Repository() {
        man.AppDir = dir.Path();
        repo.RegistryFile = dir.File("cfg/Quorvane/Registry.conf");
    }
    // Reads from disk at each call, so a test sees what was stored and not what is in memory.
    std::string Conf() const { return dir.Read("Quorvane.conf"); }

    TestTempDir dir;
    QVManagerSettings man;
    TQVSettingsRepository repo;
};

TEST_F(Repository, FirstStartTakesFirstRunValuesAndNextStartReadsThem) {
    man.AutoPhoneUp = false; // not reset: the manager's own value is kept
    man.AutoPhoneUpWaitTime = 33;
    // False means that no file was read, although the start itself succeeded and has written one.
    EXPECT_FALSE(repo.LoadSettings(man));
    EXPECT_EQ(repo.SoundFiles.Path[TQVSettingsRepository::SndRingin], ".\\Sounds\\Ringin.wav");
    EXPECT_EQ(repo.SoundFiles.Path[TQVSettingsRepository::SndBusy], "");
    EXPECT_EQ(repo.LogFiles.MultipurposePath, ".\\Logs\\QVlog.txt");
    EXPECT_EQ(repo.LogFiles.NetEnvironmentPath, ".\\Logs\\NetEnvironment.txt");
    EXPECT_FALSE(man.AutoPhoneUp);
    // The manager's own 33 is written in place of the usual 10, so a first start does not reset
    // these two values.
    EXPECT_NE(Conf().find("AutoPhoneUp=FALSE\r\nAutoPhoneUpWaitTime=33\r\n"), std::string::npos);

    // The second start reads what the first one wrote.
    TQVSettingsRepository again;
    QVManagerSettings man2;
    man2.AppDir = dir.Path();
    // A new repository and new manager settings hold nothing from the first start, so the values
    // below can come only from the file.
    EXPECT_TRUE(again.LoadSettings(man2));
    EXPECT_EQ(again.Language, "QV_en.lng");
    EXPECT_EQ(again.SoundFiles.Path, repo.SoundFiles.Path);
    EXPECT_TRUE(again.UseUserSubnet);
    // Only first runs know the paths of the logs that are never written.
    EXPECT_EQ(again.LogFiles.MultipurposePath, "");
}

TEST_F(Repository, FirstStartWritesExactlyTheSevenSections) {
    EXPECT_FALSE(repo.LoadSettings(man));
    EXPECT_EQ(Conf(), FirstRunFile);
}

TEST_F(Repository, OwnSwitchesAreWrittenOnceSwitchedOff) {
    struct CASE {
        bool QVManagerSettings::*Field;
        const char* Section;
        const char* Key;
    };
    const CASE cases[] = {
        {&QVManagerSettings::EchoCancellation, "AudioQuality", "EchoCancellation"},
        {&QVManagerSettings::NoiseSuppression, "AudioQuality", "NoiseSuppression"},
        {&QVManagerSettings::AutomaticGain, "AudioQuality", "AutomaticGain"},
        {&QVManagerSettings::SmoothPlayback, "AudioQuality", "SmoothPlayback"},
        {&QVManagerSettings::DesktopNotifications, "View", "DesktopNotifications"},
    };
    for (const CASE& c : cases) {
        std::filesystem::remove(dir.File("Quorvane.conf"));
        TQVSettingsRepository r;
        QVManagerSettings first;
        first.AppDir = dir.Path();
        EXPECT_FALSE(r.LoadSettings(first));
        EXPECT_TRUE(first.*c.Field) << c.Key;
        // Saved while still on, the file stays as a first start wrote it.
        ASSERT_TRUE(r.SaveSettings(first));
        EXPECT_EQ(Conf(), FirstRunFile) << c.Key;

        first.*c.Field = false;
        ASSERT_TRUE(r.SaveSettings(first));
        EXPECT_EQ(TConfigFile(dir.File("Quorvane.conf")).GetString(c.Section, c.Key, ""), "FALSE")
            << c.Key;
        QVManagerSettings again;
        again.AppDir = dir.Path();
        EXPECT_TRUE(r.LoadSettings(again));
        EXPECT_FALSE(again.*c.Field) << c.Key;
        // Switched on again, the key stays and says so.
        again.*c.Field = true;
        ASSERT_TRUE(r.SaveSettings(again));
        EXPECT_EQ(TConfigFile(dir.File("Quorvane.conf")).GetString(c.Section, c.Key, ""), "TRUE")
            << c.Key;
    }
}

TEST_F(Repository, MissingKeysTakeTheirMissingKeyDefaults) {
    dir.Write("Quorvane.conf", "[Network]\r\nNickname=Ann\r\n");
    // A value that differs from the default, to show that loading overwrites the manager's setting
    // with 0 when the key is missing.
    man.TalkInSoundDevice = 4;
    ASSERT_TRUE(repo.LoadSettings(man));
    EXPECT_EQ(repo.Nickname, "Ann");
    // An existing file without sound keys means no sounds, while a first start sets several paths.
    // The two sets of defaults must not be merged; Language below differs in the same way.
    for (const auto& path : repo.SoundFiles.Path)
        EXPECT_EQ(path, "");
    EXPECT_FALSE(repo.DisableSoundMessages);
    EXPECT_EQ(repo.Language, "");
    EXPECT_TRUE(repo.AutoDetection);
    EXPECT_TRUE(repo.UseUserSubnet);
    EXPECT_FALSE(repo.SendToAllNetIP);
    EXPECT_FALSE(repo.LogFiles.MessagesEnabled);
    EXPECT_EQ(repo.LogFiles.MessagesPath, ".\\Logs\\Messages.txt");
    EXPECT_EQ(man.TalkQualityFlags, 1);
    EXPECT_EQ(man.TalkInSoundDevice, 0);
    EXPECT_TRUE(man.AutoPhoneUp);
    EXPECT_EQ(man.AutoPhoneUpWaitTime, 10);
}

TEST_F(Repository, ReadsEveryKeyAndKeepsAudioStatesAsBytes) {
    // Each device number and sound path is different, so two swapped keys would show. The file has
    // bare LF line ends, which must read as well as CRLF.
    dir.Write("Quorvane.conf", "[AudioQuality]\nAudioTalkState=321\nAudioSpeakerState=-1\n"
                               "EchoCancellation=FALSE\nNoiseSuppression=FALSE\n"
                               "AutomaticGain=FALSE\nSmoothPlayback=FALSE\n"
                               "[Autoresponder]\nAutoPhoneUp=FALSE\nAutoPhoneUpWaitTime=300\n"
                               "[Logs]\nEnableMessages=TRUE\nLogMessages=/var/log/m.txt\n"
                               "[Network]\nAutoDetection=FALSE\nIPMask=255.255.  0.  0\n"
                               "NickType=2\nNickname=Bob\nSendToAllNetIP=TRUE\n"
                               "SendToAllNetIPList=10.0.0.1;10.0.0.2;\nUseUserSubnet=FALSE\n"
                               "[SoundDevices]\nConferenceInSoundDevice=1\n"
                               "ConferenceOutSoundDevice=2\nListenerOutSoundDevice=3\n"
                               "SpeakerInSoundDevice=4\nTalkInSoundDevice=5\n"
                               "TalkOutSoundDevice=6\n"
                               "[Sounds]\nDisableSoundMessages=TRUE\nSndBusy=b\n"
                               "SndCreateSpeaker=c\nSndDeleteSpeaker=d\nSndEntry=e\nSndExit=x\n"
                               "SndMessage=m\nSndReceiveMsg=r\nSndRingin=g\n"
                               "[View]\nLanguage=QV_ru.lng\n");
    ASSERT_TRUE(repo.LoadSettings(man));
    // Only the low byte is kept: 321 = 256 + 65 gives 65, and -1 gives 255. The wait time of 300
    // below is not cut.
    EXPECT_EQ(man.TalkQualityFlags, 65);
    EXPECT_EQ(man.SpeakerQualityFlags, 255);
    EXPECT_FALSE(man.EchoCancellation);
    EXPECT_FALSE(man.NoiseSuppression);
    EXPECT_FALSE(man.AutomaticGain);
    EXPECT_FALSE(man.SmoothPlayback);
    EXPECT_FALSE(man.AutoPhoneUp);
    EXPECT_EQ(man.AutoPhoneUpWaitTime, 300);
    EXPECT_TRUE(repo.LogFiles.MessagesEnabled);
    EXPECT_EQ(repo.LogFiles.MessagesPath, "/var/log/m.txt");
    EXPECT_FALSE(repo.AutoDetection);
    // The blanks inside the mask are part of the value and must survive both loading and saving.
    EXPECT_EQ(repo.IPMask, "255.255.  0.  0");
    EXPECT_EQ(repo.NickType, 2);
    EXPECT_EQ(repo.Nickname, "Bob");
    EXPECT_TRUE(repo.SendToAllNetIP);
    EXPECT_EQ(repo.SendToAllNetIPList, "10.0.0.1;10.0.0.2;");
    EXPECT_FALSE(repo.UseUserSubnet);
    EXPECT_EQ((std::array{man.ConferenceInSoundDevice, man.ConferenceOutSoundDevice,
                          man.ListenerOutSoundDevice, man.SpeakerInSoundDevice,
                          man.TalkInSoundDevice, man.TalkOutSoundDevice}),
              (std::array{1, 2, 3, 4, 5, 6}));
    EXPECT_TRUE(repo.DisableSoundMessages);
    // The order is that of the slots in the path array, not the alphabetical order of the keys in
    // the file. The last two slots have no key here and stay empty.
    const std::array<std::string, 10> sounds = {"e", "x", "m", "r", "g", "b", "c", "d", "", ""};
    EXPECT_EQ(repo.SoundFiles.Path, sounds);
    EXPECT_EQ(repo.Language, "QV_ru.lng");

    // Saving writes the same values back, the audio states as bytes.
    ASSERT_TRUE(repo.SaveSettings(man));
    // Read through the plain file class, so the stored strings are compared without the
    // repository's own conversions.
    const TConfigFile saved(dir.File("Quorvane.conf"));
    EXPECT_EQ(saved.GetString("AudioQuality", "AudioTalkState", ""), "65");
    EXPECT_EQ(saved.GetString("AudioQuality", "AudioSpeakerState", ""), "255");
    EXPECT_EQ(saved.GetString("AudioQuality", "EchoCancellation", ""), "FALSE");
    EXPECT_EQ(saved.GetString("AudioQuality", "AutomaticGain", ""), "FALSE");
    EXPECT_EQ(saved.GetString("AudioQuality", "SmoothPlayback", ""), "FALSE");
    EXPECT_EQ(saved.GetString("Sounds", "SndBusy", ""), "b");
    EXPECT_EQ(saved.GetString("Network", "IPMask", ""), "255.255.  0.  0");
}

TEST_F(Repository, SaveKeepsUnknownSectionsButDropsComments) {
    dir.Write("Quorvane.conf", "# mine\n[Custom]\n# note\nmine=1\n[View]\nLanguage=QV_ru.lng\n"
                               "Extra=kept\n");
    ASSERT_TRUE(repo.LoadSettings(man));
    repo.Language = "QV_de.lng";
    ASSERT_TRUE(repo.SaveSettings(man));
    const std::string conf = Conf();
    EXPECT_EQ(conf.find("#"), std::string::npos);
    // The unknown section is kept and sorted in before [Logs], with its comment line gone. An
    // unknown key within a known section is kept too, as Extra shows below.
    EXPECT_NE(conf.find("\r\n[Custom]\r\nmine=1\r\n\r\n[Logs]"), std::string::npos);
    const TConfigFile saved(dir.File("Quorvane.conf"));
    EXPECT_EQ(saved.GetString("View", "Language", ""), "QV_de.lng");
    EXPECT_EQ(saved.GetString("View", "Extra", ""), "kept");
}

TEST_F(Repository, GarbageFileLoadsWithoutHarm) {
    std::string junk;
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 7919) % 251 + 1);
    dir.Write("Quorvane.conf", "[View]\nLanguage=QV_ru.lng\n" + junk);
    EXPECT_TRUE(repo.LoadSettings(man));
    // The valid lines before the junk must still count.
    EXPECT_EQ(repo.Language, "QV_ru.lng");
}

TEST_F(Repository, UnreadableFileGivesDefaultsAndIsNeverOverwritten) {
    // A folder in the file's place cannot be read, even by root.
    std::filesystem::create_directory(dir.File("Quorvane.conf"));
    // Content in the folder makes any attempt to clear or replace it visible.
    dir.Write("Quorvane.conf/inside", "x");
    EXPECT_FALSE(repo.LoadSettings(man));
    EXPECT_EQ(repo.Language, "QV_en.lng");
    // After a failed load the memory holds defaults only, so a save would wipe out settings the
    // user still has on disk.
    EXPECT_FALSE(repo.SaveSettings(man));
    EXPECT_TRUE(dir.Exists("Quorvane.conf/inside"));

    // Root may read a file whatever its mode, so this part can work only for an ordinary user.
    if (::geteuid() != 0) {
        TestTempDir other;
        other.Write("Quorvane.conf", "[Custom]\nmine=1\n");
        ::chmod(other.File("Quorvane.conf").c_str(), 0);
        QVManagerSettings m;
        m.AppDir = other.Path();
        TQVSettingsRepository r;
        EXPECT_FALSE(r.LoadSettings(m));
        EXPECT_FALSE(r.SaveSettings(m));
        ::chmod(other.File("Quorvane.conf").c_str(), 0600);
        // The mode was given back just before, as the test itself has to read the file.
        EXPECT_EQ(other.Read("Quorvane.conf"), "[Custom]\nmine=1\n");
    }
}

TEST_F(Repository, FailedFirstWriteRunsOnDefaultsAndRetriesNextStart) {
    // A file size limit makes every write fail, as a read-only or full
    // folder would, for root as well.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets the
    // write return an error instead.
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit none = old;
    // Only the soft limit is lowered. The hard limit stays, so an ordinary user may raise the soft
    // one again.
    none.rlim_cur = 0;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &none), 0);
    // The result is kept and checked only after limit and handler are restored, because test
    // output sent to a file would be hit by the limit as well.
    const bool loaded = repo.LoadSettings(man);
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(loaded);
    EXPECT_EQ(repo.Language, "QV_en.lng");
    // Not even an empty or partial file may remain, or the next start would take it for real
    // settings.
    EXPECT_FALSE(dir.Exists("Quorvane.conf"));

    TQVSettingsRepository next;
    // False again, since this still counts as a first start, and this time the complete file is
    // written.
    EXPECT_FALSE(next.LoadSettings(man));
    EXPECT_EQ(Conf(), FirstRunFile);
}

TEST_F(Repository, ReadOnlyFolderRunsOnDefaultsAndRetriesNextStart) {
    // Folder permissions do not hold root back, so the test is skipped if the guard has no effect.
    TFilePermissionGuard asUser;
    if (!asUser.Effective())
        GTEST_SKIP() << "cannot give up the root override of folder permissions";
    ::chmod(dir.Path().c_str(), 0555);
    // Without write permission on the folder no file can be created in it, but the start still
    // goes on with first-run values.
    EXPECT_FALSE(repo.LoadSettings(man));
    EXPECT_EQ(repo.SoundFiles.Path[0], ".\\Sounds\\Entry.wav");
    EXPECT_FALSE(dir.Exists("Quorvane.conf"));
    ::chmod(dir.Path().c_str(), 0755);
    // The folder is writable again, so this start can do what the first could not.
    TQVSettingsRepository next;
    EXPECT_FALSE(next.LoadSettings(man));
    EXPECT_TRUE(dir.Exists("Quorvane.conf"));
}

// Smiles are numbered from 1, and reading ends at the first number whose mask is missing or empty.
// In the first case there is no Smile3, so Smile4 is never reached.
TEST_F(Repository, LoadSmilesStopsAtTheFirstGap) {
    using Line = TQVSettingsRepository::SMILECONFIGLINE;
    struct {
        const char* name;
        std::string conf;
        std::vector<Line> expected;
    } cases[] = {
        {"gap",
         "[Smile1]\nMask=:)\nFile=smile.bmp\n[Smile2]\nMask=:(\nFile=sad.bmp\n"
         "[Smile4]\nMask=;)\nFile=wink.bmp\n",
         {{":)", "smile.bmp"}, {":(", "sad.bmp"}}},
        {"empty mask ends", "[Smile1]\nMask=\nFile=a.bmp\n[Smile2]\nMask=:)\n", {}},
        {"duplicates stay",
         "[Smile1]\nMask=:)\nFile=a.bmp\n[Smile2]\nMask=:)\nFile=b.bmp\n",
         {{":)", "a.bmp"}, {":)", "b.bmp"}}},
        {"missing file name", "[Smile1]\nMask=:)\n", {{":)", ""}}},
    };
    for (const auto& c : cases) {
        dir.Write("Smiles.conf", c.conf);
        // A new repository for each case, so no list is carried over from the one before.
        TQVSettingsRepository r;
        EXPECT_TRUE(r.LoadSmiles(dir.Path(), "")) << c.name;
        EXPECT_EQ(r.TSmiles, c.expected) << c.name;
    }
}

TEST_F(Repository, LoadSmilesFallsBackToTheExecutableFolderOnly) {
    TestTempDir exe;
    // With the file in neither folder the answer is false and the list stays empty.
    EXPECT_FALSE(repo.LoadSmiles(dir.Path(), exe.Path()));
    EXPECT_TRUE(repo.TSmiles.empty());
    exe.Write("Smiles.conf", "[Smile1]\nMask=:)\nFile=s.bmp\n");
    EXPECT_TRUE(repo.LoadSmiles(dir.Path(), exe.Path()));
    // Loading again replaces the list instead of adding to it, so the size stays 1.
    EXPECT_TRUE(repo.LoadSmiles(dir.Path(), exe.Path())); // no doubling
    EXPECT_EQ(repo.TSmiles.size(), 1u);
}

TEST_F(Repository, WindowStateRoundTripsAndRestoreRulesApply) {
    QVWindowState design;
    // The order is top, left, width, height, transparency.
    design.MainForm = {100, 200, 300, 400, 50};
    QVWindowState probe = design;
    // Nothing has been stored yet, which is reported as false so that the caller can keep its own
    // layout.
    EXPECT_FALSE(repo.LoadWindowState(probe, {1024, 768}));
    bool onTop = false;
    EXPECT_FALSE(repo.LoadAlwaysOnTop(onTop));

    QVWindowState saved;
    saved.EnableTransparency = true;
    saved.AlwaysOnTop = true;
    // Chosen to break the rules in turn: negative positions, sizes beyond the screen and a
    // negative width, next to values that must pass unchanged.
    saved.MainForm = {-20, 15, 5000, 700, 25};
    saved.MessageForm = {5, -1, -3, 2000, 0};
    saved.ChatMode = true;
    ASSERT_TRUE(repo.SaveWindowState(saved));

    // Starts from other values than the saved ones, so a field that was not restored would show.
    QVWindowState restored = design;
    ASSERT_TRUE(repo.LoadWindowState(restored, {1024, 768}));
    EXPECT_TRUE(restored.EnableTransparency);
    EXPECT_FALSE(restored.AlwaysOnTop); // read only by LoadAlwaysOnTop
    // A negative position becomes 0.
    EXPECT_EQ(restored.MainForm.Top, 0);
    EXPECT_EQ(restored.MainForm.Left, 15);
    // 5000 is wider than the screen, so the width becomes 1024 - 30 = 994. The height of 2000
    // below becomes 768 - 30 = 738 in the same way, while 700 fits and stays.
    EXPECT_EQ(restored.MainForm.Width, 994);
    EXPECT_EQ(restored.MainForm.Height, 700);
    EXPECT_EQ(restored.MainForm.Transparency, 25);
    EXPECT_EQ(restored.MessageForm.Left, 0);
    EXPECT_EQ(restored.MessageForm.Width, 994); // negative is oversize unsigned
    EXPECT_EQ(restored.MessageForm.Height, 738);
    EXPECT_EQ(restored.MessageForm.Transparency, 0);
    EXPECT_TRUE(restored.ChatMode);
    ASSERT_TRUE(repo.LoadAlwaysOnTop(onTop));
    EXPECT_TRUE(onTop);
}

TEST_F(Repository, RegistryValuesStayUnderTheirKeyAndKeepOtherValues) {
    ASSERT_TRUE(repo.SaveManagerState(255));
    const TConfigFile store(repo.RegistryFile);
    EXPECT_EQ(store.GetString(TQVSettingsRepository::RegistryKey, "QuorvaneState", ""), "255");

    ASSERT_TRUE(repo.SaveWindowState(QVWindowState{}));
    // The file is read anew, as store still holds the content from before the second save. Saving
    // the window state must leave the manager state in place, since both share one key.
    const TConfigFile both(repo.RegistryFile);
    EXPECT_EQ(both.GetString(TQVSettingsRepository::RegistryKey, "QuorvaneState", ""), "255");
    EXPECT_EQ(both.GetString(TQVSettingsRepository::RegistryKey, "MainForm_Transparency", ""),
              "50");
}

TEST_F(Repository, SingleMissingOrBadRegistryValueKeepsTheDesignValue) {
    // Of four values only Top is usable: "x7" is no number, 99999999999 does not fit a 32-bit int,
    // and Height is missing. Each bad value is skipped by itself, and the load still succeeds.
    dir.Write("cfg/Quorvane/Registry.conf", "[Software\\Tessaly\\Quorvane]\n"
                                            "MainForm_Top=12\nMainForm_Left=x7\n"
                                            "MainForm_Width=99999999999\n");
    QVWindowState state;
    state.MainForm = {1, 2, 3, 4, 50};
    ASSERT_TRUE(repo.LoadWindowState(state, {800, 600}));
    EXPECT_EQ(state.MainForm.Top, 12);
    EXPECT_EQ(state.MainForm.Left, 2);
    EXPECT_EQ(state.MainForm.Width, 3);
    EXPECT_EQ(state.MainForm.Height, 4);
}

TEST_F(Repository, UnwritableStoreReportsFailureAndKeepsUnreadableStore) {
    // The path leads through a plain file, so the folder for the store cannot be created.
    repo.RegistryFile = dir.File("Quorvane.conf/Registry.conf");
    dir.Write("Quorvane.conf", "a plain file where the folder should be");
    EXPECT_FALSE(repo.SaveWindowState(QVWindowState{}));
    EXPECT_FALSE(repo.SaveManagerState(255));

    // A folder at the store's own path cannot be read as a file, and the save must leave it there.
    std::filesystem::create_directories(dir.File("dirstore/Registry.conf"));
    repo.RegistryFile = dir.File("dirstore/Registry.conf");
    EXPECT_FALSE(repo.SaveManagerState(255));
    EXPECT_TRUE(std::filesystem::is_directory(repo.RegistryFile));
}

TEST_F(Repository, ReadOnlyFilesStayAsTheyAreAndTheSaveSaysSo) {
    std::vector<std::string> told;
    repo.Report = [&told](const std::string& text) { told.push_back(text); };
    dir.Write("Quorvane.conf", FirstRunFile);
    ::chmod(dir.File("Quorvane.conf").c_str(), 0444);
    // Reading a read-only file is no problem and brings no message; only the save below is
    // refused.
    repo.LoadSettings(man);
    repo.Nickname = "changed";
    // The folder is still writable, so a rename could replace the file despite its mode. The save
    // has to respect the mode itself, for root as well.
    EXPECT_FALSE(repo.SaveSettings(man));
    EXPECT_EQ(Conf(), FirstRunFile);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Settings not saved: " + dir.File("Quorvane.conf") + " is read-only");

    // The first save creates the store while it may still be written. Only then is it made
    // read-only, and the next save must leave its content alone.
    ASSERT_TRUE(repo.SaveManagerState(0));
    ::chmod(repo.RegistryFile.c_str(), 0444);
    const std::string store = dir.Read("cfg/Quorvane/Registry.conf");
    EXPECT_FALSE(repo.SaveManagerState(1));
    EXPECT_EQ(dir.Read("cfg/Quorvane/Registry.conf"), store);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], "Window state not saved: " + repo.RegistryFile + " is read-only");
}

TEST_F(Repository, AFolderOrFifoInTheFilesPlaceIsSaidToBeNoRegularFile) {
    const struct {
        const char* Kind;
        void (*Make)(const std::string&);
    } kinds[] = {
        {"folder", [](const std::string& p) { std::filesystem::create_directories(p); }},
        {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
    };
    for (const auto& k : kinds) {
        TestTempDir place;
        std::vector<std::string> told;
        TQVSettingsRepository r;
        r.Report = [&told](const std::string& text) { told.push_back(text); };
        r.RegistryFile = place.File("Registry.conf");
        QVManagerSettings m;
        m.AppDir = place.Path();
        k.Make(place.File("Quorvane.conf"));
        k.Make(r.RegistryFile);
        EXPECT_FALSE(r.LoadSettings(m)) << k.Kind;
        EXPECT_FALSE(r.SaveSettings(m)) << k.Kind;
        EXPECT_FALSE(r.SaveWindowState(QVWindowState{})) << k.Kind;
        const std::vector<std::string> expected = {
            "Settings not saved: " + place.File("Quorvane.conf") + " is not a regular file",
            "Window state not saved: " + r.RegistryFile + " is not a regular file"};
        EXPECT_EQ(told, expected) << k.Kind;
    }
}

TEST_F(Repository, ALinkThatLeadsNowhereIsNotReplaced) {
    std::vector<std::string> told;
    repo.Report = [&told](const std::string& text) { told.push_back(text); };
    // The link exists but its target does not, so a plain test for the file would find nothing
    // there.
    std::filesystem::create_symlink(dir.File("gone/Quorvane.conf"), dir.File("Quorvane.conf"));
    // Treated as a first start, whose write is refused: replacing the link would cut the user's
    // settings off from the place it points to.
    EXPECT_FALSE(repo.LoadSettings(man));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("Quorvane.conf")));
    EXPECT_FALSE(dir.Exists("gone"));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "Settings not saved: " + dir.File("Quorvane.conf") +
                           " is a link that leads to no file");
    // A missing folder is not created either. The message then ends in the system's own text for
    // the error.
    man.AppDir = dir.File("no-such-folder");
    EXPECT_FALSE(repo.SaveSettings(man));
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1], "Settings not saved: " + dir.File("no-such-folder/Quorvane.conf") + ": " +
                           std::strerror(ENOENT));
}

TEST_F(Repository, AFileNotReadToItsEndIsKeptAsBakBeforeTheFirstSave) {
    std::vector<std::string> told;
    repo.Report = [&told](const std::string& text) { told.push_back(text); };
    // The length is given because the text holds a zero byte, where a plain C string would end.
    // The first 37 bytes come before it, and [View] with its language comes after it.
    const std::string original = std::string(
        "[Network]\r\nNickType=2\r\nNickname=ann\r\n\0[View]\r\nLanguage=QV_ru.lng\r\n", 66);
    dir.Write("Quorvane.conf", original);
    ASSERT_TRUE(repo.LoadSettings(man));
    // Reading stops at the zero byte but keeps what came before it.
    EXPECT_EQ(repo.Nickname, "ann");
    ASSERT_TRUE(repo.SaveSettings(man));
    // A save writes only what was read, so the [View] part would be lost. The original bytes are
    // copied aside first, and the user is told where.
    EXPECT_EQ(dir.Read("Quorvane.conf.bak"), original);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("Quorvane.conf.bak"), std::string::npos);
    // The saved file reads to its end: later saves keep no further copy.
    ASSERT_TRUE(repo.SaveSettings(man));
    EXPECT_EQ(told.size(), 1u);
    // Damaged again, with 5 + 1 + 5 = 11 bytes. No load comes in between, so the save has to
    // notice this by itself.
    dir.Write("Quorvane.conf", std::string("[A]\r\n\0[B]\r\n", 11));
    ASSERT_TRUE(repo.SaveSettings(man));
    EXPECT_EQ(dir.Read("Quorvane.conf.bak"), original); // never overwritten
}

TEST_F(Repository, StartRemovesTemporariesOfKilledSaves) {
    // A child that has ended supplies the number of a process that no longer runs, as a killed
    // save would leave in a file name. _exit skips the exit handlers and buffers inherited from
    // the test program.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    // Until it is waited for, an ended child still occupies its process number and could be taken
    // for a running one.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The process number is what marks a temporary as abandoned; the 7 is just a running number.
    const std::string tail = ".tmp-" + std::to_string(child) + "-7";
    dir.Write("Quorvane.conf" + tail, "half");
    dir.Write("cfg/Quorvane/Registry.conf" + tail, "half");
    // Loading the settings also tidies up beside the registry store, so one call clears both
    // places.
    repo.LoadSettings(man);
    EXPECT_FALSE(dir.Exists("Quorvane.conf" + tail));
    EXPECT_FALSE(dir.Exists("cfg/Quorvane/Registry.conf" + tail));
    EXPECT_TRUE(dir.Exists("Quorvane.conf"));
}

TEST(RegistryStore, DefaultPathFollowsXdgConfigHome) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because a later setenv may make the pointer from getenv invalid.
    const std::string keep = oldXdg ? oldXdg : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/qv-xdg", 1);
    EXPECT_EQ(TRegistryStore::DefaultPath(), "/tmp/qv-xdg/Quorvane/Registry.conf");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    // A relative XDG_CONFIG_HOME is ignored, and the path falls back to .config in the home
    // folder.
    EXPECT_EQ(TRegistryStore::DefaultPath(), "/home/u/.config/Quorvane/Registry.conf");
    // The old pointer serves only to tell whether the variable existed. Unset and empty are
    // different states, so an unset variable is removed again rather than set to an empty text.
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", home.c_str(), 1);
}

} // namespace
