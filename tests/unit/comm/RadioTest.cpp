#include "VoiceFixture.h"

#include "net/ManagerState.h"

namespace {

using MS = ManagerState;

TEST_F(VoiceFixture, RadioToggleWhileIdleOnlyOffersTheMenu) {
    Voice->Radio.RadioToggle();
    EXPECT_EQ(Controls.Popups, 1);
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(Man.State(), MS::Idle);
}

TEST_F(VoiceFixture, ASpeakerAnnouncesItselfAndBroadcastsOnTheRadioPort) {
    Man.Settings().SpeakerQualityFlags = 1;
    Voice->Radio.StartSpeaker();
    // The quality follows the name after a zero byte, so the length must be given: 16 characters,
    // the zero and the quality make 18.
    EXPECT_EQ(TakeSent(), Strings{std::string("CreateSpeaker me\0\x01", 18)});
    EXPECT_EQ(Engine.Take(), (Strings{"apply 1 7", "in 0", "capture"}));
    EXPECT_EQ(Ports, std::vector<uint16_t>{2002});
    EXPECT_EQ(Man.State(), MS::Speaker);
    EXPECT_EQ(Man.StatusBar().Shown(), "Broadcast quality 8,000kHz;8 bit;mono");
    EXPECT_EQ(Tray.Events.back(), "1:1:Broadcast quality 8,000kHz;8 bit;mono");
    EXPECT_EQ(Ctl().RadioGlyph, 11);
    // The negated "or" holds only if all three buttons are off.
    EXPECT_FALSE(Ctl().TalkEnabled || Ctl().ConferenceEnabled || Ctl().OptionsEnabled);
    // Talk and conference are off while on air.
    Select("127.0.0.2", "bob");
    Voice->Talk.TalkToggle();
    Voice->Conference.ConferenceAction();
    EXPECT_TRUE(TakeSent().empty());

    Voice->Radio.RadioToggle();
    EXPECT_EQ(TakeSent(), Strings{"DeleteSpeaker me"});
    EXPECT_EQ(Engine.Take(), (Strings{"stop capture", "wait capture"}));
    EXPECT_EQ(Man.State(), MS::Idle);
    EXPECT_EQ(VoiceEndpoint(), nullptr);
    EXPECT_EQ(Ctl().RadioGlyph, -1);
    EXPECT_TRUE(Ctl().TalkEnabled && Ctl().ConferenceEnabled && Ctl().OptionsEnabled);
}

TEST_F(VoiceFixture, ASecondSpeakerIsRefused) {
    Hello("127.0.0.2", "bob");
    Receive("127.0.0.2", std::string("CreateSpeaker bob\0\x01", 19));
    // Drops whatever the greeting and the command caused to be sent, so the next check sees only
    // StartSpeaker.
    TakeSent();
    Voice->Radio.StartSpeaker();
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(Man.StatusBar().Shown(), "Speaker is exist");
    EXPECT_EQ(Man.State(), MS::Idle);
}

TEST_F(VoiceFixture, AListenerPlaysAndRestartsOnlyWhenTheQualityChanges) {
    Hello("127.0.0.2", "bob");
    Voice->Radio.StartListener();
    EXPECT_EQ(TakeSent(), Strings{"AddListener mybox"});
    EXPECT_EQ(Engine.Take(), (Strings{"apply 1 8", "out 0", "play"}));
    EXPECT_EQ(Tray.Events.back(), "1:5:Broadcast quality 8,000kHz;8 bit;mono");
    struct Case {
        uint8_t quality;
        Strings engine;
    } cases[] = {
        {1, {}},
        {0x43, {"stop play", "wait play", "apply 67 8", "out 0", "play"}},
        {0x43, {}},
    };
    for (const auto& c : cases) {
        Receive("127.0.0.2", std::string("CreateSpeaker bob\0", 18) + static_cast<char>(c.quality));
        EXPECT_EQ(Engine.Take(), c.engine);
    }
    EXPECT_EQ(Man.UserList().Row(0).Icon, 1);
    EXPECT_EQ(Link().SpeakerAddress, "127.0.0.2");
    // The speaker going away only changes flags and icons.
    Receive("127.0.0.2", "DeleteSpeaker bob");
    EXPECT_FALSE(Link().SpeakerExists);
    EXPECT_EQ(Man.UserList().Row(0).Icon, 0);
    EXPECT_TRUE(Engine.Take().empty());
    EXPECT_EQ(Man.State(), MS::Listener);

    Voice->Radio.RadioToggle();
    EXPECT_EQ(TakeSent(), Strings{"RemoveListener me"});
    EXPECT_EQ(Engine.Take(), (Strings{"stop play", "wait play"}));
    EXPECT_EQ(Man.State(), MS::Idle);
}

TEST_F(VoiceFixture, ListenerCommandsOnlyChangeIcons) {
    Hello("127.0.0.2", "bob");
    // The name differs from the one given in Hello, yet the row still changes its icon.
    Receive("127.0.0.2", "AddListener bob-pc");
    EXPECT_EQ(Man.UserList().Row(0).Icon, 5);
    Receive("127.0.0.2", "RemoveListener bob");
    EXPECT_EQ(Man.UserList().Row(0).Icon, 0);
    EXPECT_TRUE(Engine.Take().empty());
}

TEST_F(VoiceFixture, ASpeakerGoneWithoutDeleteSpeakerIsForgottenAtThePurge) {
    Hello("127.0.0.2", "bob");
    Receive("127.0.0.2", std::string("CreateSpeaker bob\0\x01", 19));
    Man.RefreshUserList();
    for (int i = 0; i < TQVMan::PurgeTicks; ++i)
        Man.TickPurge();
    EXPECT_FALSE(Link().SpeakerExists);
}

} // namespace
