/*
 * Drives the autoresponder page through its click, timer and show methods and checks the button
 * states against a fake audio device. The page asks the fake whether a file, an idle manager and
 * an input exist, and sends its orders back to it. The fake logs those orders in one list, so
 * their sequence is checked as well as their presence. Playback has no end event here: the page
 * learns of it by polling Playing() in TimerTick.
 */
#include "comm/present/TAutoresponderPage.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
struct FakeAudio : IAutoresponderAudio {
    // The defaults describe a machine where everything works; a test switches off just the
    // condition it is about.
    bool Exists = true, Idle = true, Input = true, IsPlaying = false;
    std::vector<std::string> Calls;
    bool MessageFileExists() const override { return Exists; }
    bool ManagerIdle() const override { return Idle; }
    bool HasInputDevice() const override { return Input; }
    // std::to_string takes the byte as an integer, so quality 1 is logged as "quality 1" and not
    // as a control character.
    void ApplyQuality(uint8_t q) override { Calls.push_back("quality " + std::to_string(q)); }
    void PlayMessage() override {
        Calls.push_back("play");
        IsPlaying = true;
    }
    void RecordMessage() override { Calls.push_back("record"); }
    void StopPlayAndRecord() override {
        Calls.push_back("stop");
        IsPlaying = false;
    }
    bool Playing() const override { return IsPlaying; }
};
} // namespace

TEST(UiAutoresponderPage, PlayRunsUntilTheEndOfPlaybackAndStaysDown) {
    FakeAudio audio;
    TAutoresponderPage page(audio);
    page.PageShown();
    EXPECT_TRUE(page.Buttons().PlayEnabled);
    EXPECT_FALSE(page.Buttons().StopEnabled);

    page.PlayClicked();
    // The quality has to be applied before playback starts, and the single list proves that order.
    EXPECT_EQ(audio.Calls, (std::vector<std::string>{"quality 1", "play"}));
    EXPECT_TRUE(page.Buttons().PlayDown);
    EXPECT_FALSE(page.Buttons().RecordEnabled);
    EXPECT_TRUE(page.Buttons().StopEnabled);
    page.TimerTick();
    EXPECT_TRUE(page.Buttons().PlayDown); // still playing

    audio.IsPlaying = false; // the message ended by itself
    page.TimerTick();
    EXPECT_FALSE(page.Buttons().PlayDown);
    EXPECT_TRUE(page.Buttons().RecordEnabled);
    EXPECT_FALSE(page.Buttons().StopEnabled);
    EXPECT_FALSE(page.Buttons().TimerRunning);
}

TEST(UiAutoresponderPage, MissingFileActsAsStopAndBusyManagerPlaysNothing) {
    FakeAudio audio;
    audio.Exists = false;
    TAutoresponderPage page(audio);
    page.PlayClicked();
    // With no file the click leads to a stop alone: no quality is applied and the button does not
    // stay down.
    EXPECT_EQ(audio.Calls, (std::vector<std::string>{"stop"}));
    EXPECT_FALSE(page.Buttons().PlayDown);

    audio.Exists = true;
    audio.Idle = false;
    audio.Calls.clear();
    page.RecordClicked();
    // A busy manager still gets the quality but no "record" order. The button goes down all the
    // same and Play is locked until StopClicked releases both.
    EXPECT_EQ(audio.Calls, (std::vector<std::string>{"quality 1"}));
    EXPECT_TRUE(page.Buttons().RecordDown);
    EXPECT_FALSE(page.Buttons().PlayEnabled);
    page.StopClicked();
    EXPECT_FALSE(page.Buttons().RecordDown);
    EXPECT_TRUE(page.Buttons().PlayEnabled);

    // Shown while busy, or without a microphone: nothing can be pressed.
    page.PageShown();
    EXPECT_FALSE(page.Buttons().PlayEnabled);
    EXPECT_FALSE(page.Buttons().RecordEnabled);
    audio.Idle = true;
    audio.Input = false;
    // PageShown asks for the conditions afresh, so it must be called again after the fake has
    // changed.
    page.PageShown();
    EXPECT_FALSE(page.Buttons().RecordEnabled);
}
