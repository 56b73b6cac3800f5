#include "VoiceFixture.h"

#include "comm/peers/Md5Hex.h"
#include "net/ManagerState.h"
#include "net/VoiceCommands.h"

namespace {

using MS = ManagerState;
namespace VC = VoiceCommands;

TEST(ConfTexts, ReadersRefuseWhatTheyCannotReadInFull) {
    // These strings probe the address length only: an add command takes 19 characters and refuses
    // 20, while a create command takes 22 and refuses 23.
    const std::string a19(19, '1'), a20(20, '1'), a23(23, '1');
    struct Case {
        std::string text;
        bool ok;
    } adds[] = {
        {"AddUserToConference 10.0.0.2 0", true},     {"AddUserToConference 10.0.0.2 0 4", true},
        {"AddUserToConference 10.0.0.2 0 -1", true},  {"AddUserToConference 10.0.0.2 0 9", true},
        {"AddUserToConference 10.0.0.2 0 10", false}, {"AddUserToConference 10.0.0.2 0 -2", false},
        {"AddUserToConference 10.0.0.2 0 x", false},  {"AddUserToConference 10.0.0.2 0 1x", false},
        {"AddUserToConference 10.0.0.2 1 3", false},  {"AddUserToConference 10.0.0.2 zero", false},
        {"AddUserToConference 10.0.0.2", false},      {"AddUserToConference " + a19 + " 0", true},
        {"AddUserToConference " + a20 + " 0", false},
    };
    // The last number is optional: without it the text is a request, with it an answer. It may run
    // from -1, the refusal, to 9, and trailing characters as in "1x" spoil the whole command.
    for (const auto& c : adds)
        EXPECT_EQ(VC::ParseAddUser(c.text).has_value(), c.ok) << c.text;
    // A removal must name a real slot, so neither the refusal value -1 nor a missing number
    // passes. 255 is refused as well, and a later test relies on that when a member leaves before
    // it has a slot.
    Case removes[] = {
        {"RemoveUserFromConference 10.0.0.2 0 3", true},
        {"RemoveUserFromConference 10.0.0.2 0 -1", false},
        {"RemoveUserFromConference 10.0.0.2 0 255", false},
        {"RemoveUserFromConference 10.0.0.2 0", false},
    };
    for (const auto& c : removes)
        EXPECT_EQ(VC::ParseRemoveUser(c.text).has_value(), c.ok) << c.text;
    // The quality has to fit one byte, so 256 fails, and the final field must be present and 0.
    Case creates[] = {
        {"CreateConference 10.0.0.2 None 1 0", true},
        {"CreateConference 10.0.0.2 None 256 0", false},
        {"CreateConference 10.0.0.2 None q 0", false},
        {"CreateConference 10.0.0.2 None 1 7", false},
        {"CreateConference 10.0.0.2 None 1", false},
        {"CreateConference " + std::string(22, '1') + " None 1 0", true},
        {"CreateConference " + a23 + " None 1 0", false},
    };
    for (const auto& c : creates)
        EXPECT_EQ(VC::ParseCreateConference(c.text).has_value(), c.ok) << c.text;
    EXPECT_TRUE(VC::ParseDisposeConference("DisposeConference 10.0.0.2 0"));
    EXPECT_FALSE(VC::ParseDisposeConference("DisposeConference 10.0.0.2 00x"));
    auto c = VC::ParseCreateConference("CreateConference 10.0.0.2 None 65 0");
    // The word None on the wire becomes an empty digest, so an empty string means that no password
    // is needed.
    EXPECT_EQ(c->Digest, "");
    EXPECT_EQ(c->Quality, 65);
}

TEST_F(VoiceFixture, CreatingAnnouncesTheDigestOrNone) {
    Man.Settings().TalkQualityFlags = 3;
    for (std::string password : {"", "secret"}) {
        Man.Peers().Own().UserInfo.ConferencePassword = password;
        Voice->Conference.ConferenceToggle();
        EXPECT_EQ(TakeSent(), Strings{"CreateConference 10.0.0.1 " +
                                      (password.empty() ? "None" : Md5Hex(password)) + " 3 0"});
        EXPECT_EQ(Engine.Take(),
                  (Strings{"apply 3 11", "out 0", "open conference", "in 0", "capture"}));
        EXPECT_EQ(Ports, std::vector<uint16_t>{2005});
        EXPECT_EQ(Man.State(), MS::ConferenceOwner);
        EXPECT_FALSE(Ctl().TalkEnabled || Ctl().RadioEnabled || Ctl().OptionsEnabled);
        Voice->Conference.ConferenceToggle();
        EXPECT_EQ(TakeSent(), Strings{"DisposeConference 10.0.0.1 0"});
        EXPECT_EQ(Man.State(), MS::Idle);
        EXPECT_TRUE(Ctl().TalkEnabled && Ctl().RadioEnabled && Ctl().OptionsEnabled);
        Engine.Take();
        Ports.clear();
    }
}

TEST_F(VoiceFixture, TheOwnerHandsOutSlotsInOrderAndRefusesASixth) {
    Voice->Conference.ConferenceAction();
    // Creating the conference has already sent its announcement and opened port 2005; both are
    // dropped so that the checks below see only what the joiners cause.
    TakeSent();
    Ports.clear();
    const std::string j[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4",
                             "127.0.0.5", "127.0.0.6", "127.0.0.7"};
    Receive(j[0], "AddUserToConference " + j[0] + " 0");
    EXPECT_EQ(TakeSent(), Strings{"AddUserToConference 127.0.0.2 0 0"});
    Receive(j[1], "AddUserToConference " + j[1] + " 0");
    // The existing members first, to the joiner; then its own, to all.
    EXPECT_EQ(TakeSent(),
              (Strings{"AddUserToConference 127.0.0.2 0 0", "AddUserToConference 127.0.0.3 0 1"}));
    // The third, fourth and fifth joiners are told of 2, 3 and 4 existing members, and each of the
    // three also causes one message for its own slot: 2 + 3 + 4 + 3 = 12.
    for (int i = 2; i < 5; ++i)
        Receive(j[i], "AddUserToConference " + j[i] + " 0");
    EXPECT_EQ(TakeSent().size(), 2u + 3u + 4u + 3u);
    // Slot k uses port 2006 + k, so the five slots 0 to 4 take 2006 to 2010.
    EXPECT_EQ(Ports, (std::vector<uint16_t>{2006, 2007, 2008, 2009, 2010}));
    EXPECT_EQ(Engine.MemberStreams, (std::set<uint8_t>{0, 1, 2, 3, 4}));
    Receive(j[5], "AddUserToConference " + j[5] + " 0");
    // The refusal repeats the asker's address with slot -1. It opens no port and lists no members.
    EXPECT_EQ(TakeSent(), Strings{"AddUserToConference 127.0.0.7 0 -1"});

    // A member leaving frees its slot; the next joiner gets the lowest.
    Engine.Take();
    Receive(j[1], "RemoveUserFromConference 127.0.0.3 0 1");
    // The stream is told to stop before it is waited for, and the endpoint of the slot is gone
    // afterwards.
    EXPECT_EQ(Engine.Take(), (Strings{"stop member 1", "wait member 1"}));
    EXPECT_EQ(Voice->Context.MemberEndpoint(1), nullptr);
    Receive(j[5], "AddUserToConference " + j[5] + " 0");
    // Only the last message is compared, since the entries for the members already present come
    // before it. Slot 1 is free again while 0, 2, 3 and 4 are still held.
    EXPECT_EQ(TakeSent().back(), "AddUserToConference 127.0.0.7 0 1");
}

// A repeated join is answered to its sender alone: a forger repeating a
// join in a third host's name draws no broadcast to the whole LAN.
TEST_F(VoiceFixture, ARepeatedJoinIsAnsweredToItsSenderOnly) {
    Voice->Conference.ConferenceAction();
    Receive("127.0.0.2", "AddUserToConference 127.0.0.2 0");
    TakeSent();
    Receive("127.0.0.2", "AddUserToConference 127.0.0.2 0");
    EXPECT_EQ(TakeSentTo(),
              (std::vector<Sent>{{"127.0.0.2", "AddUserToConference 127.0.0.2 0 0"}}));
}

// One address, one slot: a repeated join (a lost assignment, or a forger
// repeating itself) gets the slot it holds, and the others stay free.
TEST_F(VoiceFixture, AJoinRepeatedFromOneAddressGetsItsOwnSlotAgain) {
    Voice->Conference.ConferenceAction();
    Receive("127.0.0.2", "AddUserToConference 127.0.0.2 0");
    Receive("127.0.0.3", "AddUserToConference 127.0.0.3 0");
    TakeSent();
    Engine.Take();
    Ports.clear();
    for (int i = 0; i < 5; ++i)
        Receive("127.0.0.3", "AddUserToConference 127.0.0.3 0");
    const Strings again = {"AddUserToConference 127.0.0.2 0 0",
                           "AddUserToConference 127.0.0.3 0 1"};
    Strings expected;
    for (int i = 0; i < 5; ++i)
        expected.insert(expected.end(), again.begin(), again.end());
    EXPECT_EQ(TakeSent(), expected);
    EXPECT_TRUE(Engine.Take().empty()); // its stream goes on as it was
    EXPECT_TRUE(Ports.empty());
    EXPECT_EQ(Link().MemberCount, 2);
    // Three real joiners still find their slots.
    for (const char* j : {"127.0.0.4", "127.0.0.5", "127.0.0.6"})
        Receive(j, std::string("AddUserToConference ") + j + " 0");
    EXPECT_EQ(TakeSent().back(), "AddUserToConference 127.0.0.6 0 4");
    // The repeats keep no slot alive: a member heard no more goes, though
    // its address still asks.
    NowMs += TVoiceWatch::DefaultLimitMs + 1;
    for (int slot : {0, 2, 3, 4})
        Voice->Context.Watch.Heard(slot);
    Receive("127.0.0.3", "AddUserToConference 127.0.0.3 0");
    Timer.Tick();
    EXPECT_FALSE(Link().SlotUsed[1]);
    EXPECT_EQ(Link().MemberCount, 4);
}

TEST_F(VoiceFixture, RemovalsNamingAnotherSlotHolderChangeNothing) {
    Voice->Conference.ConferenceAction();
    Receive("127.0.0.2", "AddUserToConference 127.0.0.2 0");
    Engine.Take();
    Receive("127.0.0.3", "RemoveUserFromConference 127.0.0.3 0 0");
    Receive("127.0.0.3", "RemoveUserFromConference 127.0.0.3 0 4");
    EXPECT_TRUE(Engine.Take().empty());
    EXPECT_NE(Voice->Context.MemberEndpoint(0), nullptr);
}

class JoinFixture : public VoiceFixture {
protected:
    void Announce(const std::string& digest) {
        Hello("127.0.0.9", "owner");
        Receive("127.0.0.9", "CreateConference 127.0.0.9 " + digest + " 65 0");
        TakeSent();
    }
};

TEST_F(JoinFixture, APasswordMustMatchTheAnnouncedDigest) {
    Announce(Md5Hex("right"));
    EXPECT_EQ(Man.UserList().Row(0).Icon, 3);
    // The comparison happens locally: a wrong password sends nothing and leaves the engine alone,
    // and the button springs back up with the other controls still enabled.
    Voice->Conference.ConferenceRightButton("wrong");
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_TRUE(Engine.Take().empty());
    EXPECT_EQ(Man.State(), MS::Idle);
    EXPECT_FALSE(Ctl().ConferenceDown);
    EXPECT_TRUE(Ctl().TalkEnabled && Ctl().RadioEnabled && Ctl().OptionsEnabled);
    Voice->Conference.ConferenceRightButton("right");
    EXPECT_EQ(TakeSent(), Strings{"AddUserToConference 10.0.0.1 0"});
    // The engine gets the 65 from the announcement, not the joiner's own setting. There is no "in
    // 0" or "capture" yet, since the joiner cannot send before it knows its slot.
    EXPECT_EQ(Engine.Take(), (Strings{"apply 65 12", "out 0", "open conference"}));
    EXPECT_EQ(Man.State(), MS::ConferenceMember);
}

TEST_F(JoinFixture, AMemberPlaysEveryoneAndSendsOnItsOwnSlot) {
    Announce("None");
    Voice->Conference.ConferenceAction();
    TakeSent();
    Engine.Take();
    Receive("127.0.0.9", "AddUserToConference 127.0.0.2 0 0");
    Receive("127.0.0.9", "AddUserToConference 127.0.0.3 0 1");
    Receive("127.0.0.9", "AddUserToConference 10.0.0.1 0 2");
    // Owner on 2005 under our slot, the others on 2006 + k, ours to send.
    EXPECT_EQ(Ports, (std::vector<uint16_t>{2006, 2007, 2005, 2008}));
    EXPECT_EQ(Engine.MemberStreams, (std::set<uint8_t>{0, 1, 2}));
    EXPECT_EQ(Engine.Take(), (Strings{"member 0", "member 1", "member 2", "in 0", "capture"}));
    EXPECT_EQ(Link().ConferenceSlotByte, 2);
    // Assignments from anyone but the owner, or repeated, are ignored.
    Receive("127.0.0.5", "AddUserToConference 127.0.0.5 0 3");
    Receive("127.0.0.9", "AddUserToConference 127.0.0.6 0 1");
    Receive("127.0.0.9", "AddUserToConference 127.0.0.6 0 -1");
    EXPECT_TRUE(Engine.Take().empty());

    Voice->Conference.ConferenceAction();
    EXPECT_EQ(TakeSent(), Strings{"RemoveUserFromConference 10.0.0.1 0 2"});
    EXPECT_EQ(Engine.Take(),
              (Strings{"stop members", "wait members", "stop capture", "wait capture"}));
    EXPECT_EQ(Man.State(), MS::Idle);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Voice->Context.MemberEndpoint(i), nullptr);
}

TEST_F(JoinFixture, ARefusedJoinerReturnsToIdle) {
    Announce("None");
    Voice->Conference.ConferenceAction();
    Engine.Take();
    // Our own address with -1 is the refusal. No member stream or capture has been started by now,
    // so only the wait shows in the engine log.
    Receive("127.0.0.9", "AddUserToConference 10.0.0.1 0 -1");
    EXPECT_EQ(Engine.Take(), Strings{"wait members"});
    EXPECT_EQ(Man.State(), MS::Idle);
    EXPECT_TRUE(Ctl().TalkEnabled && Ctl().RadioEnabled && Ctl().OptionsEnabled);
    EXPECT_FALSE(Ctl().ConferenceDown);
}

TEST_F(JoinFixture, TheOwnersDisposeEndsTheConferenceSilently) {
    Announce("None");
    Voice->Conference.ConferenceAction();
    Receive("127.0.0.9", "AddUserToConference 10.0.0.1 0 0");
    TakeSent();
    Receive("127.0.0.9", "DisposeConference 127.0.0.9 0");
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_EQ(Man.State(), MS::Idle);
    EXPECT_FALSE(Link().ConferenceExists);
    EXPECT_EQ(VoiceEndpoint(), nullptr);
    EXPECT_EQ(Man.UserList().Row(0).Icon, 0);
    EXPECT_TRUE(Ctl().TalkEnabled && Ctl().RadioEnabled && Ctl().OptionsEnabled);
    // A new toggle now creates a conference of our own.
    Voice->Conference.ConferenceAction();
    EXPECT_EQ(Man.State(), MS::ConferenceOwner);
}

TEST_F(JoinFixture, PeersGoneWithoutAWordAreTornDownAtThePurge) {
    Announce("None");
    Voice->Conference.ConferenceAction();
    Receive("127.0.0.9", "AddUserToConference 10.0.0.1 0 0");
    TakeSent();
    Man.RefreshUserList();
    for (int i = 0; i < TQVMan::PurgeTicks; ++i)
        Man.TickPurge();
    EXPECT_EQ(Man.State(), MS::Idle);
    EXPECT_FALSE(Link().ConferenceExists);

    // The owner's side: a vanished member frees its slot.
    Voice->Conference.ConferenceAction();
    Hello("127.0.0.2", "bob");
    Receive("127.0.0.2", "AddUserToConference 127.0.0.2 0");
    Man.RefreshUserList();
    for (int i = 0; i < TQVMan::PurgeTicks; ++i)
        Man.TickPurge();
    EXPECT_EQ(Man.State(), MS::ConferenceOwner);
    EXPECT_FALSE(Link().SlotUsed[0]);
    EXPECT_EQ(Voice->Context.MemberEndpoint(0), nullptr);
}

TEST_F(VoiceFixture, ExitDisposesTheOwnConference) {
    Voice->Conference.ConferenceAction();
    TakeSent();
    Man.EndAllSessions();
    // The dispose has to go out before the Exit, while this side still counts as the owner for its
    // peers.
    EXPECT_EQ(TakeSent(), (Strings{"DisposeConference 10.0.0.1 0", "Exit me"}));
    EXPECT_FALSE(Engine.Capturing);
}

TEST_F(VoiceFixture, TheOwnersLastRowLeavingByExitStillLetsItLeaveAndExit) {
    Voice->Conference.ConferenceAction();
    Hello("127.0.0.2", "bob");
    // The member gives up before its slot arrives: its leave names no slot
    // and is ignored; then its Exit empties the list.
    Receive("127.0.0.2", "AddUserToConference 127.0.0.2 0");
    Receive("127.0.0.2", "RemoveUserFromConference 127.0.0.2 0 255");
    Receive("127.0.0.2", "Exit bob");
    EXPECT_EQ(Man.UserList().Count(), 0);
    TakeSent();
    Engine.Take();
    Man.EndAllSessions();
    EXPECT_EQ(TakeSent(), (Strings{"DisposeConference 10.0.0.1 0", "Exit me"}));
    const Strings engine = Engine.Take();
    for (const std::string& line : engine)
        EXPECT_NE(line.rfind("stuck", 0), 0u) << line;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Voice->Context.MemberEndpoint(i), nullptr);
}

TEST_F(VoiceFixture, AJoinerAfterAnEmptiedListGetsAFreeSlot) {
    Voice->Conference.ConferenceAction();
    Hello("127.0.0.2", "bob");
    Receive("127.0.0.2", "AddUserToConference 127.0.0.2 0");
    Receive("127.0.0.4", "Exit bob"); // not a row: the list keeps bob
    Receive("127.0.0.2", "Exit bob");
    TakeSent();
    Receive("127.0.0.3", "AddUserToConference 127.0.0.3 0");
    EXPECT_EQ(TakeSent(),
              (Strings{"AddUserToConference 127.0.0.2 0 0", "AddUserToConference 127.0.0.3 0 1"}));
    EXPECT_EQ(Engine.MemberStreams, (std::set<uint8_t>{0, 1}));
}

TEST_F(VoiceFixture, OnlyTheMemberOrItsOwnerTakesAMemberOut) {
    Voice->Conference.ConferenceAction();
    Hello("127.0.0.2", "bob");
    Receive("127.0.0.2", "AddUserToConference 127.0.0.2 0");
    Engine.Take();
    Receive("127.0.0.5", "RemoveUserFromConference 127.0.0.2 0 0"); // a stranger
    EXPECT_TRUE(Engine.Take().empty());
    EXPECT_TRUE(Link().SlotUsed[0]);
    EXPECT_EQ(Man.UserList().Row(0).Icon, 4);
    Receive("127.0.0.2", "RemoveUserFromConference 127.0.0.2 0 0"); // itself
    EXPECT_EQ(Engine.Take(), (Strings{"stop member 0", "wait member 0"}));
    EXPECT_FALSE(Link().SlotUsed[0]);
}

TEST_F(VoiceFixture, AnOwnerDropsAMemberThatFallsSilent) {
    Voice->Conference.ConferenceAction();
    Hello("127.0.0.2", "bob");
    Receive("127.0.0.2", "AddUserToConference 127.0.0.2 0");
    Receive("127.0.0.3", "AddUserToConference 127.0.0.3 0");
    TakeSent();
    Engine.Take();
    NowMs += TVoiceWatch::DefaultLimitMs - 100;
    Voice->Context.Watch.Heard(1); // 127.0.0.3 still talks
    Timer.Tick();
    EXPECT_TRUE(Engine.Take().empty());
    NowMs += 200;
    Timer.Tick();
    EXPECT_EQ(Engine.Take(), (Strings{"stop member 0", "wait member 0"}));
    EXPECT_TRUE(TakeSent().empty());
    EXPECT_FALSE(Link().SlotUsed[0]);
    EXPECT_TRUE(Link().SlotUsed[1]);
    EXPECT_EQ(Man.State(), MS::ConferenceOwner);
    EXPECT_EQ(Man.StatusBar().Shown(), "Connection lost with bob (127.0.0.2)");
    EXPECT_EQ(Man.UserList().Row(0).Icon, 0);
}

// Brings the manager to ConferenceMember with no slot assigned yet, using a conference without a
// password. Engine entries from the join are left in place, so a test that reads the engine must
// drain it first.
class JoinFixture2 : public VoiceFixture {
protected:
    void Join() {
        Hello("127.0.0.9", "owner");
        Receive("127.0.0.9", "CreateConference 127.0.0.9 None 65 0");
        Voice->Conference.ConferenceAction();
        TakeSent();
    }
};

// An idle peer believes an announcement only from the owner it names, and
// never one that would take the place of an owner still among the peers.
struct AnnouncementCase {
    const char* Name;
    bool Running; // 127.0.0.9 announced its conference first
    std::string From, Payload;
    std::string JoinsAt; // where a join then goes; "" no conference is known
};

void PrintTo(const AnnouncementCase& c, std::ostream* os) {
    *os << c.Name;
}

class Announcements : public VoiceFixture,
                      public ::testing::WithParamInterface<AnnouncementCase> {};

TEST_P(Announcements, ComeFromTheirOwnerAndNeverReplaceALiveOne) {
    const AnnouncementCase& c = GetParam();
    for (const char* p : {"127.0.0.5", "127.0.0.6", "127.0.0.9"})
        Hello(p, p);
    if (c.Running)
        Receive("127.0.0.9", "CreateConference 127.0.0.9 None 1 0");
    Receive(c.From, c.Payload);
    TakeSent();
    Voice->Conference.ConferenceAction();
    const auto sent = TakeSentTo();
    if (c.JoinsAt.empty()) {
        EXPECT_EQ(Man.State(), MS::ConferenceOwner); // nothing to join: it creates one
        return;
    }
    EXPECT_EQ(sent, (std::vector<Sent>{{c.JoinsAt, "AddUserToConference 10.0.0.1 0"}}));
    EXPECT_EQ(Man.State(), MS::ConferenceMember);
}

INSTANTIATE_TEST_SUITE_P(
    Conference, Announcements,
    ::testing::Values(AnnouncementCase{"ThirdHostNamesAnotherOwner", true, "127.0.0.6",
                                       "CreateConference 127.0.0.5 None 1 0", "127.0.0.9"},
                      AnnouncementCase{"AnotherOwnerNamesItself", true, "127.0.0.5",
                                       "CreateConference 127.0.0.5 None 1 0", "127.0.0.9"},
                      AnnouncementCase{"ThirdHostReannouncesTheOwner", true, "127.0.0.6",
                                       "CreateConference 127.0.0.9 " + Md5Hex("x") + " 1 0",
                                       "127.0.0.9"},
                      AnnouncementCase{"TheOwnerAnnouncesAgain", true, "127.0.0.9",
                                       "CreateConference 127.0.0.9 None 1 0", "127.0.0.9"},
                      AnnouncementCase{"NoConferenceAHostNamesAKnownPeer", false, "127.0.0.6",
                                       "CreateConference 127.0.0.5 None 1 0", ""},
                      AnnouncementCase{"NoConferenceTheOwnerNamesItself", false, "127.0.0.5",
                                       "CreateConference 127.0.0.5 None 1 0", "127.0.0.5"}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(VoiceFixture, AnOwnerGoneFromTheListMayBeReplaced) {
    Hello("127.0.0.9", "owner");
    Receive("127.0.0.9", "CreateConference 127.0.0.9 None 1 0");
    Receive("127.0.0.9", "Exit owner");
    Hello("127.0.0.5", "new");
    Receive("127.0.0.5", "CreateConference 127.0.0.5 None 1 0");
    EXPECT_EQ(Link().OwnerAddress, "127.0.0.5");
}

// An owner on a host with two addresses names its first and sends from the
// other: its joiners take its assignments and its dispose from either.
TEST_F(VoiceFixture, AnOwnerWithTwoAddressesCanBeJoinedAndEndsItsConference) {
    for (const char* assigner : {"127.0.0.6", "127.0.1.5"}) {
        SCOPED_TRACE(assigner);
        Ports.clear();
        Hello("127.0.0.6", "owner"); // known by the address it sends from
        Receive("127.0.0.6", "CreateConference 127.0.1.5 None 1 0");
        Voice->Conference.ConferenceAction();
        EXPECT_EQ(TakeSentTo(),
                  (std::vector<Sent>{{"127.0.1.5", "AddUserToConference 10.0.0.1 0"}}));
        Receive(assigner, "AddUserToConference 127.0.0.7 0 0");
        Receive(assigner, "AddUserToConference 10.0.0.1 0 1");
        EXPECT_EQ(Link().ConferenceSlotByte, 1);
        EXPECT_TRUE(Link().SlotUsed[0]);
        EXPECT_EQ(Ports, (std::vector<uint16_t>{2006, 2005, 2007}));
        // A third host still cannot end it.
        Receive("127.0.0.8", "DisposeConference 127.0.1.5 0");
        EXPECT_EQ(Man.State(), MS::ConferenceMember);
        Receive("127.0.0.6", "DisposeConference 127.0.1.5 0");
        EXPECT_EQ(Man.State(), MS::Idle);
        EXPECT_FALSE(Link().ConferenceExists);
    }
}

TEST_F(JoinFixture2, AMemberWhoseOwnerFallsSilentLeavesAsItsDisposeWould) {
    for (bool assigned : {true, false}) {
        SCOPED_TRACE(assigned);
        Join();
        if (assigned) {
            Receive("127.0.0.9", "AddUserToConference 127.0.0.2 0 0");
            Receive("127.0.0.9", "AddUserToConference 10.0.0.1 0 1");
        }
        Engine.Take();
        NowMs += TVoiceWatch::DefaultLimitMs - 100;
        Voice->Context.Watch.Heard(0); // another member is no owner
        Timer.Tick();
        EXPECT_EQ(Man.State(), MS::ConferenceMember);
        NowMs += 200;
        Timer.Tick();
        EXPECT_EQ(Man.State(), MS::Idle);
        // Left as the user would leave: an owner that is alive but no longer
        // heard frees the slot. A joiner that got no slot has none to free.
        EXPECT_EQ(TakeSent(),
                  assigned ? Strings{"RemoveUserFromConference 10.0.0.1 0 1"} : Strings{});
        EXPECT_FALSE(Link().ConferenceExists);
        EXPECT_EQ(VoiceEndpoint(), nullptr);
        EXPECT_TRUE(Ctl().TalkEnabled && Ctl().RadioEnabled && Ctl().OptionsEnabled);
        EXPECT_FALSE(Ctl().ConferenceDown);
        EXPECT_EQ(Man.StatusBar().PermanentStatusText(), "Connection lost with owner (127.0.0.9)");
    }
}

TEST_F(JoinFixture2, AMemberBelievesDisposeAndAnnouncementsOnlyFromItsOwner) {
    Join();
    Receive("127.0.0.9", "AddUserToConference 10.0.0.1 0 0");
    Hello("127.0.0.5", "eve");
    Receive("127.0.0.5", "DisposeConference 127.0.0.9 0");
    Receive("127.0.0.5", "DisposeConference 127.0.0.5 0");
    Receive("127.0.0.5", "CreateConference 127.0.0.5 None 1 0");
    Receive("127.0.0.5", "AddUserToConference 127.0.0.5 0 3");
    EXPECT_EQ(Man.State(), MS::ConferenceMember);
    EXPECT_EQ(Man.UserList().Row(Man.UserList().FindByAddress("127.0.0.5")).Icon, 0);
    EXPECT_FALSE(Link().SlotUsed[3]);
    EXPECT_EQ(Link().OwnerAddress, "127.0.0.9");
    EXPECT_TRUE(Link().ConferenceExists);
    Receive("127.0.0.9", "DisposeConference 127.0.0.9 0");
    EXPECT_EQ(Man.State(), MS::Idle);
}

} // namespace
