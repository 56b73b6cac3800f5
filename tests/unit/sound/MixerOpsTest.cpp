// The engine's mixer operations over the virtual card's in-memory mixer.
#include "platform/TextCodec.h"
#include "platform/audio/TMemoryMixer.h"
#include "platform/audio/TVirtualSoundCard.h"
#include "sound/SoundErrors.h"
#include "sound/TBaseSound.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// Joins a virtual card to the engine under test. A test calls Open first and then OpenMixer
// itself, because the result of OpenMixer is part of what is checked.
class MixerOps : public ::testing::Test {
protected:
    void Open(bool noMixer = false) {
        Card = std::make_unique<TVirtualSoundCard>(TVirtualCardConfig{{}, {}, {}, noMixer});
        Engine.SetBackend(Card.get());
    }
    // The engine gets only a raw pointer to the card. Members are destroyed in reverse order, so
    // with Card declared first the engine goes while its backend still exists.
    std::unique_ptr<TVirtualSoundCard> Card;
    TBaseSound Engine;
};

} // namespace

TEST_F(MixerOps, LinesAreMappedByNameWithTheMicrophoneSelected) {
    Open();
    std::atomic<int> changes{0};
    ASSERT_EQ(Engine.OpenMixer([&] { ++changes; }), "");
    EXPECT_EQ(Engine.GetInputLineName(0), "Line In");
    EXPECT_EQ(Engine.GetInputLineName(1), "Microphone");
    // Two lines exist, so 2 is just past the end; it and -1 must both give no name.
    EXPECT_EQ(Engine.GetInputLineName(2), std::nullopt);
    EXPECT_EQ(Engine.GetInputLineName(-1), std::nullopt);
    EXPECT_EQ(Engine.SelectedLine(), "Microphone");
    EXPECT_EQ(Engine.GetSelectedInputLine(), 1);

    Engine.SelectInputLine("Line In");
    EXPECT_EQ(Engine.GetSelectedInputLine(), 0);
    std::vector<bool> selector;
    // Reads the card's own mixer, which proves that the choice went beyond the engine. The
    // selector holds one entry per line, in line order.
    ASSERT_TRUE(Card->Mixer()->GetSelector(selector));
    EXPECT_EQ(selector, (std::vector<bool>{true, false}));
    EXPECT_GT(changes, 0);
}

TEST_F(MixerOps, VolumesAndSwitches) {
    Open();
    ASSERT_EQ(Engine.OpenMixer(), "");
    // The track bar writes 65535 minus its position.
    for (uint32_t position : {0u, 65535u, 1000u}) {
        // Starts at 0 and is read back after each write: position 1000 writes 64535 and must
        // return 64535, and both ends of the range are covered.
        uint32_t v = 0;
        ASSERT_TRUE(Engine.SetOutputVolume(65535 - position));
        ASSERT_TRUE(Engine.GetOutputVolume(v));
        EXPECT_EQ(v, 65535 - position);
    }
    // 7 is neither off nor on, so a getter that returns true without writing its result is caught.
    uint8_t on = 7;
    ASSERT_TRUE(Engine.SetOutputOn(0));
    ASSERT_TRUE(Engine.GetOutputOn(on));
    EXPECT_EQ(on, 0);
    // The mixer stores mute, the opposite of the engine's switch, so output off must appear here
    // as true.
    bool muted = false;
    Card->Mixer()->GetOutputMute(muted);
    EXPECT_TRUE(muted);

    // Unchecking the microphone writes 0; checking writes 1, then the value.
    ASSERT_TRUE(Engine.SetInputOn("", 0));
    ASSERT_TRUE(Engine.GetInputOn("", on));
    EXPECT_EQ(on, 0);
    ASSERT_TRUE(Engine.SetInputOn("", 1));
    ASSERT_TRUE(Engine.SetInputVolume("", 40000));
    uint32_t v = 0;
    // Reading back by name shows that the value landed on the microphone line.
    ASSERT_TRUE(Engine.GetInputVolume("Microphone", v));
    EXPECT_EQ(v, 40000u);

    // A stereo line gets the value in its first and last channel.
    ASSERT_TRUE(Engine.SetInputVolume("Line In", 1234));
    std::vector<uint32_t> channels;
    ASSERT_TRUE(Card->Mixer()->GetLineVolume(0, channels));
    EXPECT_EQ(channels, (std::vector<uint32_t>{1234, 1234}));

    EXPECT_FALSE(Engine.SetInputVolume("No Such Line", 1));
    EXPECT_FALSE(Engine.GetInputOn("No Such Line", on));
}

TEST(MixerOpsSelector, WithoutASelectorSelectionHasNoEffectButVolumesWork) {
    // A card whose mixer is replaced by a TMemoryMixer built with false, for which GetSelector
    // fails. The card owns the mixer and is declared before the engine, so the pointer handed out
    // stays valid throughout.
    struct NoSelector : TVirtualSoundCard {
        NoSelector() : TVirtualSoundCard({}) {}
        TMemoryMixer Plain{false};
        TAudioMixer* Mixer() override { return &Plain; }
    } card;
    TBaseSound engine;
    engine.SetBackend(&card);
    ASSERT_EQ(engine.OpenMixer(), "");
    engine.SelectInputLine("Line In");
    std::vector<bool> selector;
    EXPECT_FALSE(card.Plain.GetSelector(selector));
    EXPECT_TRUE(engine.SetInputVolume("", 500));
    uint32_t v = 0;
    EXPECT_TRUE(engine.GetInputVolume("Line In", v));
    EXPECT_EQ(v, 500u);
}

TEST_F(MixerOps, NoMixerIsReportedAndEveryOperationFails) {
    Open(true);
    // The engine returns its message in code page 1251, so it is converted before the comparison
    // with this UTF-8 literal.
    EXPECT_EQ(Cp1251ToUtf8(Engine.OpenMixer()), "Отсутствуют микшеры!");
    uint32_t v;
    uint8_t on;
    EXPECT_FALSE(Engine.GetOutputVolume(v));
    EXPECT_FALSE(Engine.SetOutputVolume(1));
    EXPECT_FALSE(Engine.GetOutputOn(on));
    EXPECT_FALSE(Engine.SetInputOn("", 1));
    EXPECT_EQ(Engine.GetInputLineName(0), std::nullopt);
}
