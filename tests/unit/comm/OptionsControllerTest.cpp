#include "comm/present/TOptionsController.h"
#include "settings/TConfigFile.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
struct FakeHost : IOptionsHost {
    std::string NickValue = "DESK-7";
    std::vector<std::string> Sent;
    std::vector<std::string> Targets;
    std::vector<std::string> Broadcast = {"192.168.1.255"};
    std::vector<std::string> Rediscovered;
    int Refreshes = 0;
    std::string Caption;
    std::vector<std::string> Languages;
    std::vector<std::string> Applied;
    std::set<std::string> ExistingFiles;
    int Stops = 0;
    int DeviceRefreshes = 0;
    uint8_t Outputs = 2;

    std::string ComputerName() const override { return "DESK-7"; }
    std::string Login() const override { return "olga"; }
    std::string FirstLocalAddress() const override { return "192.168.1.7"; }
    std::vector<std::string> BroadcastAddresses() const override { return Broadcast; }
    std::string Nick() const override { return NickValue; }
    void SetNick(const std::string& nick) override { NickValue = nick; }
    void SendToAll(const std::string& text) override { Sent.push_back(text); }
    void Rediscover(const std::string& mask) override { Rediscovered.push_back(mask); }
    void SetTargets(const std::vector<std::string>& t) override { Targets = t; }
    void RefreshUserList() override { ++Refreshes; }
    void SetMainCaption(const std::string& c) override { Caption = c; }
    void ListLanguageFiles(std::vector<std::string>& entries) override {
        for (const auto& l : Languages)
            if (std::find(entries.begin(), entries.end(), l) == entries.end())
                entries.push_back(l);
    }
    void ApplyMainWindowTexts(const std::string& f) override { Applied.push_back("main " + f); }
    void ApplyMessageWindowTexts(const std::string& f) override { Applied.push_back("msg " + f); }
    void ApplyOptionsDialogTexts(const std::string& f) override { Applied.push_back("opt " + f); }
    std::string KHzText() const override { return "kHz"; }
    std::vector<std::pair<uint8_t, std::string>> WaveFormats() const override {
        return {{1, "8.000"}, {2, "11.025"}, {3, "22.050"}, {4, "44.100"}, {5, "48.000"}};
    }
    void RefreshDeviceLists() override { ++DeviceRefreshes; }
    std::optional<std::string> OutputDeviceName(uint8_t n) const override {
        return n < Outputs ? std::optional<std::string>("Out " + std::to_string(n)) : std::nullopt;
    }
    std::optional<std::string> InputDeviceName(uint8_t n) const override {
        return n < 1 ? std::optional<std::string>("In " + std::to_string(n)) : std::nullopt;
    }
    void StopAutoresponder() override { ++Stops; }
    bool SoundFileExists(const std::string& p) const override { return ExistingFiles.count(p); }
};

struct UiOptionsController : ::testing::Test {
    fs::path Dir;
    TQVSettingsRepository Repository;
    QVManagerSettings Manager;
    FakeHost Host;
    // Stays declared below the three objects it is given, so that they are built before it and
    // destroyed after it.
    TOptionsController Controller{Repository, Manager, Host};
    TOptionsControls Controls;

    void SetUp() override {
        // Process id and test name together keep test processes that run at the same time from
        // sharing a settings file.
        Dir = fs::path(::testing::TempDir()) /
              ("ui_options_" + std::to_string(getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(Dir);
        // Both paths must point into the temporary directory before the load below, because that
        // load already writes.
        Manager.AppDir = Dir.string();
        Repository.RegistryFile = (Dir / "registry.conf").string();
        Repository.LoadSettings(Manager); // first run writes the defaults
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Changes the stored settings the way a previous run would have left them.
    template <typename Change> void Stored(Change change) {
        // The callback gets both objects because the settings are split between them: the IP list
        // sits in the repository, the quality flags in the manager.
        change(Repository, Manager);
        Repository.SaveSettings(Manager);
    }
    // Loads the file afresh on each call, so it shows what was written and not what is in memory.
    // A missing file and a missing key give different texts, so a failed expectation tells which
    // of the two happened.
    std::string FileValue(const char* section, const char* key) {
        auto file = TConfigFile::Load(TQVSettingsRepository::SettingsPath(Manager.AppDir));
        return file ? file->GetString(section, key, "<missing>") : "<no file>";
    }
    void Open() {
        Controller.Create(Controls);
        Controller.Show(Controls);
    }
};
} // namespace

// A rename goes out only when the nick really changes: the second Apply finds Olga already set and
// sends nothing.
TEST_F(UiOptionsController, ChangedNickBroadcastsOneRename) {
    Open();
    EXPECT_EQ(Host.Caption, "Quorvane Free [DESK-7]");
    Controller.SetNickType(Controls, 2);
    // Filled in after the type is chosen, so nothing SetNickType puts into the controls can
    // replace it.
    Controls.Name = "Olga";
    Controller.Apply(Controls);
    EXPECT_EQ(Host.Sent, (std::vector<std::string>{"Rename Olga"}));
    EXPECT_EQ(Host.Caption, "Quorvane Free [Olga]");
    EXPECT_EQ(FileValue("Network", "Nickname"), "Olga");
    EXPECT_EQ(FileValue("Network", "NickType"), "2");
    Controller.Apply(Controls);
    EXPECT_EQ(Host.Sent.size(), 1u);

    // The next showing takes the nick from the stored type and name.
    Controller.Show(Controls);
    EXPECT_EQ(Controls.InfoNick, "Olga");
    EXPECT_EQ(Host.Sent.size(), 1u);
}

TEST_F(UiOptionsController, TalkQualityKeepsNoStereoOrSixteenBit) {
    Stored([](auto&, QVManagerSettings& m) {
        // 0x29 is rate 1 plus the bits 0x08 and 0x20. Apply drops those two for talk and leaves
        // 0x01, while the speaker value keeps them: 0x40 + 0x20 + 0x08 + 3 is 0x6B before and
        // after.
        m.TalkQualityFlags = 0x29;
        m.SpeakerQualityFlags = 0x6B; // rate 3, 16-bit, stereo, GSM
    });
    Open();
    EXPECT_EQ(Controls.Frequencies,
              (std::vector<std::string>{"8.000 kHz", "11.025 kHz", "22.050 kHz", "44.100 kHz"}));
    // List positions start at 0 but stored rates at 1, so rate 1 is shown as position 0 and rate 3
    // as position 2.
    EXPECT_EQ(Controls.TalkFrequency, 0);
    EXPECT_EQ(Controls.SpeakerFrequency, 2);
    EXPECT_EQ(Controls.SpeakerCodec, 1);
    EXPECT_TRUE(Controls.Stereo);
    EXPECT_TRUE(Controls.SixteenBit);
    Controller.Apply(Controls);
    EXPECT_EQ(Manager.TalkQualityFlags, 0x01);
    EXPECT_EQ(Manager.SpeakerQualityFlags, 0x6B);
    EXPECT_EQ(FileValue("AudioQuality", "AudioTalkState"), "1");
}

TEST_F(UiOptionsController, SoundPathsNeedAnExistingFileAndCancelDropsEdits) {
    Open();
    Controller.SelectSound(Controls, 2);
    EXPECT_EQ(Controls.SoundPath, ".\\Sounds\\Message.wav");
    Controls.SoundPath = ".\\Sounds\\missing.wav";
    // The host does not know this file, so the edit is not taken over and Apply keeps the earlier
    // path.
    Controller.LeaveSoundPath(Controls);
    Controller.Apply(Controls);
    EXPECT_EQ(Repository.SoundFiles.Path[2], ".\\Sounds\\Message.wav");
    EXPECT_TRUE(Controls.SoundPath.empty());

    Host.ExistingFiles = {"/tmp/ding.wav"};
    Controller.SelectSound(Controls, 5);
    Controls.SoundPath = "/tmp/ding.wav";
    // LeaveSoundPath is not called this time: Apply itself has to take up the text still standing
    // in the field.
    Controller.Apply(Controls);
    EXPECT_EQ(FileValue("Sounds", "SndBusy"), "/tmp/ding.wav");

    Controller.SelectSound(Controls, 0);
    Controls.SoundPath = "/tmp/ding.wav";
    Controller.LeaveSoundPath(Controls);
    // The file exists, so the path itself gives no reason to refuse the edit; only Cancel keeps it
    // from the next showing.
    Controller.Cancel(Controls);
    EXPECT_TRUE(Controls.SoundPath.empty());
    Controller.Show(Controls);
    EXPECT_EQ(Controller.PendingSounds()[0], ".\\Sounds\\Entry.wav");
}

TEST_F(UiOptionsController, IPListLimitsTargetsAndRediscovery) {
    Stored([](TQVSettingsRepository& r, auto&) {
        r.SendToAllNetIPList = "10.0.0.1;10.0.0.2;10.0.0.3;";
        r.SendToAllNetIP = true;
    });
    Open();
    EXPECT_EQ(Controls.IPList.Entries().size(), 2u); // the own subnet takes one place
    Controls.IPEntry = "10.0.0.9";
    // The list is full, so the address is refused, yet the entry field is emptied all the same.
    Controller.AddIP(Controls);
    EXPECT_EQ(Controls.IPList.Entries().size(), 2u);
    EXPECT_TRUE(Controls.IPEntry.empty());

    Controller.Apply(Controls);
    EXPECT_EQ(Host.Targets, (std::vector<std::string>{"192.168.1.255", "10.0.0.1", "10.0.0.2"}));
    EXPECT_EQ(FileValue("Network", "SendToAllNetIPList"), "10.0.0.1;10.0.0.2;");
    EXPECT_EQ(Host.Refreshes, 1);
    EXPECT_TRUE(Host.Rediscovered.empty());
    // Apply clears the flag when it is done, which is why the next Apply does not refresh again.
    EXPECT_FALSE(Controller.NetworkChangedFlag());

    // Without a subnet page change Apply leaves the network alone.
    Controller.Apply(Controls);
    EXPECT_EQ(Host.Refreshes, 1);

    // Switching to a typed mask discovers the network again with it, once.
    Controls.AutoDetection = false;
    // Each short octet is filled up with spaces to three characters, and the mask is passed on
    // with that padding.
    Controls.Mask = "255.255.0  .0  ";
    Controller.NetworkControlChanged();
    Controller.Apply(Controls);
    EXPECT_EQ(Host.Rediscovered, (std::vector<std::string>{"255.255.0  .0  "}));
    // A raised flag alone is not enough: with the mask unchanged there is no second discovery.
    Controller.NetworkControlChanged();
    Controller.Apply(Controls);
    EXPECT_EQ(Host.Rediscovered.size(), 1u);
}

TEST_F(UiOptionsController, LanguageEntryBecomesTheSetting) {
    // The file name stands between the slashes. Only that part is stored and passed to the
    // windows, so the second entry becomes QV_de.lng.
    Host.Languages = {"English /QV_en.lng/", "Deutsch /QV_de.lng/"};
    Open();
    EXPECT_EQ(Controls.SelectedLanguage, 0);
    EXPECT_EQ(Host.Applied,
              (std::vector<std::string>{"main QV_en.lng", "msg QV_en.lng", "opt QV_en.lng"}));
    Controls.SelectedLanguage = 1;
    Controller.Cancel(Controls);
    EXPECT_EQ(Host.Applied.size(), 3u); // Cancel changes no texts
    // Cancel left the selection in the controls, so this Apply still sees entry 1 and stores it.
    Controller.Apply(Controls);
    EXPECT_EQ(FileValue("View", "Language"), "QV_de.lng");
    // On opening, the dialog's own texts came last; after Apply the last call is the one for the
    // message window.
    EXPECT_EQ(Host.Applied.back(), "msg QV_de.lng");
    // Listing again on the next showing adds no duplicates.
    Controller.Show(Controls);
    EXPECT_EQ(Controls.LanguageEntries.size(), 2u);
}

// With no entries there is no selection to store, so Apply must keep the default name and not
// write an empty one.
TEST_F(UiOptionsController, NoLanguageFilesLeaveTheSettingAndTexts) {
    Open();
    Controller.Apply(Controls);
    EXPECT_TRUE(Host.Applied.empty());
    EXPECT_EQ(FileValue("View", "Language"), "QV_en.lng");
}

TEST_F(UiOptionsController, DevicesListedAsTheCardHasThemEachTimeAndStoredByPosition) {
    Stored([](auto&, QVManagerSettings& m) {
        m.TalkOutSoundDevice = 1;
        m.TalkInSoundDevice = 4;
    });
    Open();
    EXPECT_EQ(Controls.OutDevices, (std::vector<std::string>{"Out 0", "Out 1"}));
    EXPECT_EQ(Controls.InDevices, (std::vector<std::string>{"In 0"}));
    EXPECT_EQ(Controls.Devices[TOptionsControls::TalkOut], 1);
    EXPECT_EQ(Controls.Devices[TOptionsControls::TalkIn], -1); // no such device
    Controls.Devices[TOptionsControls::ConferenceOut] = 1;
    Controller.Apply(Controls);
    EXPECT_EQ(FileValue("SoundDevices", "ConferenceOutSoundDevice"), "1");
    EXPECT_EQ(Host.Stops, 1);
    // A headset plugged in meanwhile is there the next time.
    Host.Outputs = 3;
    Controller.Show(Controls);
    EXPECT_EQ(Controls.OutDevices, (std::vector<std::string>{"Out 0", "Out 1", "Out 2"}));
    EXPECT_EQ(Host.DeviceRefreshes, 2);
}

TEST_F(UiOptionsController, MicrophoneProcessingIsOnByDefaultAndStoredOnApply) {
    Open();
    EXPECT_TRUE(Controls.EchoCancellation);
    EXPECT_TRUE(Controls.NoiseSuppression);
    EXPECT_TRUE(Controls.AutomaticGain);
    EXPECT_EQ(FileValue("AudioQuality", "EchoCancellation"), "<missing>"); // on, so not written
    Controls.EchoCancellation = false;
    Controls.AutomaticGain = false;
    Controller.Apply(Controls);
    EXPECT_FALSE(Manager.EchoCancellation);
    EXPECT_TRUE(Manager.NoiseSuppression);
    EXPECT_FALSE(Manager.AutomaticGain);
    EXPECT_EQ(FileValue("AudioQuality", "EchoCancellation"), "FALSE");
    EXPECT_EQ(FileValue("AudioQuality", "NoiseSuppression"), "<missing>"); // still on
    EXPECT_EQ(FileValue("AudioQuality", "AutomaticGain"), "FALSE");
    Controller.Show(Controls);
    EXPECT_FALSE(Controls.EchoCancellation);
    EXPECT_TRUE(Controls.NoiseSuppression);
}

TEST_F(UiOptionsController, PageSaysWhenAChosenFrequencyLeavesProcessingOff) {
    Open();
    // The host lists rate indices 1 to 4: 8000, 11025, 16000 and 22050 Hz.
    struct CASE {
        int Talk, Speaker;
        bool Note;
    } cases[] = {{0, 0, false}, {2, 0, false}, {1, 0, true}, {0, 3, true}, {-1, -1, false}};
    // Either frequency alone is enough to raise the note, and -1, nothing selected, raises none.
    for (const CASE& c : cases) {
        Controls.TalkFrequency = c.Talk;
        Controls.SpeakerFrequency = c.Speaker;
        Controller.FrequencyChanged(Controls);
        EXPECT_EQ(Controls.ProcessingRateNote, c.Note) << c.Talk << " " << c.Speaker;
    }
    // Showing the page judges the stored choice.
    Stored([](auto&, QVManagerSettings& m) { m.TalkQualityFlags = 0x02; });
    // Stored rate 2 is list position 1, the talk choice that raised the note in the table above.
    Controller.Show(Controls);
    EXPECT_TRUE(Controls.ProcessingRateNote);
}

TEST_F(UiOptionsController, SwitchBoxesAreTheStoredSettings) {
    struct CASE {
        // Member pointers tie a box to its setting, so another switch needs only one more row in
        // the table.
        bool TOptionsControls::*Box;
        bool QVManagerSettings::*Field;
        const char* Section;
        const char* Key;
    };
    const CASE cases[] = {
        {&TOptionsControls::DesktopNotifications, &QVManagerSettings::DesktopNotifications, "View",
         "DesktopNotifications"},
        {&TOptionsControls::SmoothPlayback, &QVManagerSettings::SmoothPlayback, "AudioQuality",
         "SmoothPlayback"},
    };
    for (const CASE& c : cases) {
        Open();
        // The rounds share one fixture, so the first switch is already off in the second round.
        // Each round looks only at its own box, which still has its default.
        EXPECT_TRUE(Controls.*c.Box) << c.Key; // on by default
        Controls.*c.Box = false;
        Controller.Apply(Controls);
        EXPECT_FALSE(Manager.*c.Field);
        EXPECT_EQ(FileValue(c.Section, c.Key), "FALSE");
        Controls.*c.Box = true;
        Controller.Cancel(Controls);
        Controller.Show(Controls); // the box shows what is stored, not the cancelled tick
        EXPECT_FALSE(Controls.*c.Box);
    }
}
