/*
 * Checks the code that links sound volumes to the bars and the microphone menu of a view. Volumes
 * go from a virtual card through TBaseSound and the controls to FakeView, which stores what it is
 * told; bar moves and menu choices go the other way and are read back from TBaseSound. The backend
 * must be set and the mixer opened before Setup, which fills the view for the first time.
 */
#include "comm/present/TSoundControls.h"
#include "platform/audio/TVirtualSoundCard.h"
#include "sound/TBaseSound.h"

#include <gtest/gtest.h>

namespace {
// The flags start as true, so a test that finds a hidden bar knows that the controls hid it. A
// position is stored only for a visible bar, because the value passed with a hidden one means
// nothing.
struct FakeView : ISoundControlsView {
    bool SoundVisible = true, MicVisible = true, Ticked = true;
    int SoundPosition = 0, MicPosition = 0;
    std::vector<std::string> Lines;
    int Current = -1;
    std::string Hint;
    void ShowSoundBar(bool visible, int position) override {
        SoundVisible = visible;
        if (visible)
            SoundPosition = position;
    }
    void ShowMicBar(bool visible, int position) override {
        MicVisible = visible;
        if (visible)
            MicPosition = position;
    }
    bool MicTicked() const override { return Ticked; }
    void SetMicTicked(bool ticked) override { Ticked = ticked; }
    int MicBarPosition() const override { return MicPosition; }
    void SetRecordingLines(const std::vector<std::string>& names, int current) override {
        Lines = names;
        Current = current;
    }
    void SetMicHint(const std::string& name) override { Hint = name; }
};

TVirtualCardConfig OneInOneOut() {
    TVirtualCardConfig config;
    config.Inputs.emplace_back();
    config.Outputs = {"out.wav"};
    return config;
}

// Controls is built from Sound and View, so it has to be declared after them: members are
// constructed in the order of declaration.
struct UiSoundControls : ::testing::Test {
    TVirtualSoundCard Card{OneInOneOut()};
    TBaseSound Sound;
    FakeView View;
    TSoundControls Controls{Sound, View};
    void SetUp() override {
        Sound.SetBackend(&Card);
        // OpenMixer returns its error as text, and an empty string means success.
        ASSERT_EQ(Sound.OpenMixer(), "");
        Controls.Setup();
    }
};
} // namespace

TEST_F(UiSoundControls, BarsAreUpsideDownVolumes) {
    // Position is 65535 minus volume, as the top of the bar is 0. Values outside the range are
    // clipped first: -5 counts as 0 and gives full volume, 70000 counts as 65535 and gives
    // silence.
    EXPECT_EQ(TSoundControls::PositionFor(65535), 0);
    EXPECT_EQ(TSoundControls::PositionFor(0), 65535);
    EXPECT_EQ(TSoundControls::VolumeFor(-5), 65535u);
    EXPECT_EQ(TSoundControls::VolumeFor(70000), 0u);

    EXPECT_EQ(View.SoundPosition, 65535 - 49152); // the card's starting volume
    // Position 1000 must reach the card as 65535 - 1000 = 64535, and the view keeps the position
    // it was given.
    Controls.SoundBarChanged(1000);
    uint32_t volume = 0;
    ASSERT_TRUE(Sound.GetOutputVolume(volume));
    EXPECT_EQ(volume, 64535u);
    EXPECT_EQ(View.SoundPosition, 1000);
}

TEST_F(UiSoundControls, LinesMenuAndMicrophoneSwitch) {
    EXPECT_EQ(View.Lines, (std::vector<std::string>{"Line In", "Microphone"}));
    // Checked with ASSERT because the next line uses the value as an index.
    ASSERT_GE(View.Current, 0);
    EXPECT_EQ(View.Hint, View.Lines[View.Current]);

    // Menu text carries "&" before its shortcut letter; it has to be removed before the line is
    // looked up by name.
    Controls.LineChosen("&Line In");
    EXPECT_EQ(Sound.SelectedLine(), "Line In");
    EXPECT_EQ(View.Hint, "Line In");
    EXPECT_EQ(View.Current, 0);

    // Unticked, the bar changes nothing; ticking writes the bar's volume.
    View.Ticked = false;
    Controls.MicMuteClicked(false);
    uint32_t volume = 1;
    ASSERT_TRUE(Sound.GetInputVolume("Line In", volume));
    // The volume after switching off is read, not assumed, and serves as the reference for the
    // move that must change nothing.
    const uint32_t off = volume;
    Controls.MicBarChanged(5535);
    ASSERT_TRUE(Sound.GetInputVolume("Line In", volume));
    EXPECT_EQ(volume, off);
    View.Ticked = true;
    // Once ticked, the same position takes effect: 65535 - 5535 = 60000.
    Controls.MicBarChanged(5535);
    ASSERT_TRUE(Sound.GetInputVolume("Line In", volume));
    EXPECT_EQ(volume, 60000u);
}

TEST(UiSoundControlsNoMixer, UnreadableValuesHideTheBars) {
    TVirtualCardConfig config = OneInOneOut();
    config.NoMixer = true;
    TVirtualSoundCard card(config);
    TBaseSound sound;
    sound.SetBackend(&card);
    sound.OpenMixer();
    FakeView view;
    TSoundControls controls(sound, view);
    controls.Setup();
    EXPECT_FALSE(view.SoundVisible);
    EXPECT_FALSE(view.MicVisible);
    // A change notice from a card without a readable mixer must not bring the bar back.
    controls.MixerChanged();
    EXPECT_FALSE(view.SoundVisible);
}
