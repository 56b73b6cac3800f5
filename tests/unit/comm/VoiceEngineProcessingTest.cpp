// The microphone's clean-ups as the voice engine sets them up for each
// stream: from the options, at the stream's format, not for a listener, and
// gone once the last voice stream has been waited for.
#include "comm/manager/TQVMan.h"
#include "comm/voice/TVoiceEngineOnSound.h"
#include "net/ManagerState.h"
#include "platform/audio/TVirtualSoundCard.h"
#include "sound/TSound.h"

#include <gtest/gtest.h>

namespace {

struct VoiceEngineProcessing : ::testing::Test {
    TSound Sound;
    TQVMan Man;
    TVoiceEngineOnSound Engine{Sound, Man};

    void SetUp() override {
        TVirtualCardConfig card;
        card.Inputs.push_back({"", false});
        card.Outputs.push_back((std::string(::testing::TempDir()) + "/qv_processing_out.wav"));
        Sound.SetBackend(std::make_unique<TVirtualSoundCard>(card));
    }
};

TEST_F(VoiceEngineProcessing, EachStreamTakesTheOptionsAndItsRate) {
    struct CASE {
        uint8_t Quality;
        ManagerState State;
        bool Echo, Noise, Gain, Active;
    } cases[] = {
        {0x01, ManagerState::Talking, true, true, true, true},         // 8000 Hz, 8-bit
        {0x0B, ManagerState::ConferenceOwner, true, true, true, true}, // 16000 Hz, 16-bit
        {0x41, ManagerState::Speaker, false, true, false, true},       // GSM, noise only
        {0x01, ManagerState::Talking, false, false, false, false},     // all boxes off
        {0x02, ManagerState::Talking, true, true, true, false},        // 11025 Hz
        {0x01, ManagerState::Listener, true, true, true, false},       // only plays
    };
    for (const CASE& c : cases) {
        Man.Settings().EchoCancellation = c.Echo;
        Man.Settings().NoiseSuppression = c.Noise;
        Man.Settings().AutomaticGain = c.Gain;
        Engine.ApplyQuality(c.Quality, c.State);
        EXPECT_EQ(Sound.VoiceProcessor().Active(), c.Active)
            << int(c.Quality) << " in state " << int(StateByte(c.State));
    }
}

TEST_F(VoiceEngineProcessing, EndsWithTheLastStream) {
    Engine.ApplyQuality(0x01, ManagerState::Talking);
    ASSERT_TRUE(Sound.VoiceProcessor().Active());
    Engine.StartCaptureStream();
    Engine.StartPlayStream(); // no endpoint: plays silence
    Engine.StopCapture();
    Engine.WaitCaptureStopped();
    EXPECT_TRUE(Sound.VoiceProcessor().Active()); // the speaker still plays
    Engine.StopPlay();
    Engine.WaitPlayStopped();
    EXPECT_FALSE(Sound.VoiceProcessor().Active());
}

} // namespace
