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
        {MS::ConferenceMember, [&] { return Man.State() == MS::Idle && !Link().ConferenceExists; }},
        {MS::ConferenceOwner,
         [&] { return Man.State() == MS::ConferenceOwner && !Link().SlotUsed[3]; }},
        {MS::Idle, [&] { return !Link().SpeakerExists; }},
        {MS::Listener, [&] { return !Link().SpeakerExists; }},
    };
    for (const auto& c : cases) {
        Man.SetState(c.state);
        Man.Peers().Addressee.Reset();
        Link().Reset();
        Link().PartnerAddress = gone;
        Link().OwnerAddress = gone;
        Link().SpeakerAddress = gone;
        Link().TakeSlot(3, c.state == MS::ConferenceOwner ? gone : "x");
        Link().SpeakerExists = Link().ConferenceExists = true;
        Engine.Take();
        Man.Events().PeerGone.Publish(gone);
        EXPECT_TRUE(c.ended()) << int(StateByte(c.state));
    }
}

TEST_F(VoiceFixture, AMemberLosingAnotherMemberFreesItsSlotAsTheOwnerWould) {
    Man.SetState(MS::ConferenceMember);
    Link().OwnerAddress = "10.0.0.1";
    Link().TakeSlot(1, "10.0.0.9");
    Link().SpeakerAddress = "10.0.0.7";
    Link().SpeakerExists = Link().ConferenceExists = true;
    Man.Events().PeerGone.Publish("10.0.0.8"); // neither owner nor member
    EXPECT_TRUE(Link().SlotUsed[1]);
    Man.Events().PeerGone.Publish("10.0.0.9");
    EXPECT_FALSE(Link().SlotUsed[1]);
    EXPECT_EQ(Man.State(), MS::ConferenceMember);
    EXPECT_TRUE(Link().ConferenceExists);
    Man.SetState(MS::Idle);
    Man.Events().PeerGone.Publish("10.0.0.8"); // not the speaker
    EXPECT_TRUE(Link().SpeakerExists);
}

} // namespace
