#include "VoiceFixture.h"

#include <algorithm>

namespace {

using MS = ManagerState;

// A peer the registry reports gone ends whatever link we have with it, as
// its own hang-up, dispose, leave or end of radio would have.
TEST_F(VoiceFixture, APeerGoneEndsTheLinkOfTheLocalState) {
    const std::string gone = "10.0.0.5";
    struct Case {
        MS state;
        std::function<bool()> ended;
    } cases[] = {
        {MS::Ringing, [&] { return Man.State() == MS::Idle; }},
        {MS::TalkingAlias, [&] { return Man.State() == MS::Idle; }},
        {MS::Talking, [&] { return Man.State() == MS::Idle; }},
        {MS::Autoresponding,
         [&] {
             const Strings calls = Engine.Take();
             return std::find(calls.begin(), calls.end(), "stop file") != calls.end();
         }},
        {MS::ConferenceMember, [&] { return Man.State() == MS::Idle && !Man.ConferenceExists; }},
        {MS::ConferenceOwner,
         [&] { return Man.State() == MS::ConferenceOwner && !Man.Addressee.SlotUsed[3]; }},
        {MS::Idle, [&] { return !Man.SpeakerExists; }},
        {MS::Listener, [&] { return !Man.SpeakerExists; }},
    };
    for (const auto& c : cases) {
        Man.SetState(c.state);
        Man.Addressee.Reset();
        Man.Addressee.PartnerAddress = gone;
        Man.Addressee.OwnerAddress = gone;
        Man.Addressee.SpeakerAddress = gone;
        Man.Addressee.TakeSlot(3, c.state == MS::ConferenceOwner ? gone : "x");
        Man.SpeakerExists = Man.ConferenceExists = true;
        Engine.Take();
        Man.Events().PeerGone.Publish(gone);
        EXPECT_TRUE(c.ended()) << int(StateByte(c.state));
    }
}

TEST_F(VoiceFixture, AMemberLosingAnotherMemberFreesItsSlotAsTheOwnerWould) {
    Man.SetState(MS::ConferenceMember);
    Man.Addressee.OwnerAddress = "10.0.0.1";
    Man.Addressee.TakeSlot(1, "10.0.0.9");
    Man.Addressee.SpeakerAddress = "10.0.0.7";
    Man.SpeakerExists = Man.ConferenceExists = true;
    Man.Events().PeerGone.Publish("10.0.0.8"); // neither owner nor member
    EXPECT_TRUE(Man.Addressee.SlotUsed[1]);
    Man.Events().PeerGone.Publish("10.0.0.9");
    EXPECT_FALSE(Man.Addressee.SlotUsed[1]);
    EXPECT_EQ(Man.State(), MS::ConferenceMember);
    EXPECT_TRUE(Man.ConferenceExists);
    Man.SetState(MS::Idle);
    Man.Events().PeerGone.Publish("10.0.0.8"); // not the speaker
    EXPECT_TRUE(Man.SpeakerExists);
}

} // namespace
