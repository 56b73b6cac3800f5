#include "ManFixture.h"

#include "comm/peers/Md5Hex.h"
#include "comm/peers/PeerIcons.h"
#include "comm/voice/TVoiceLink.h"
#include "net/TextCommands.h"

namespace {

using Strings = std::vector<std::string>;

TEST_F(ManFixture, DiscoveryDatagramsHaveTheirExactLengths) {
    // With the three texts empty just their closing zeros remain. A request is 11 bytes of word
    // and space, 3 zeros, 33 for the user id with its zero and 9 fixed bytes, 56 together; the
    // reply's word is 3 bytes shorter, which gives 53.
    Man.Net().Nick.clear();
    Man.Net().ComputerName.clear();
    Man.Net().Login.clear();
    Man.SendDiscovery(Block, true);
    Block.SetReceived("127.0.0.1", "");
    Man.SendDiscovery(Block, false); // reply to the block's sender
    Strings sent = TakeSent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].size(), 56u);
    EXPECT_EQ(sent[0].substr(0, 11), "WhoIsThere ");
    EXPECT_EQ(sent[1].size(), 53u);
    EXPECT_EQ(sent[1].substr(0, 8), "ThereIs ");
}

TEST_F(ManFixture, DiscoveryTrailerFollowsTheLocalState) {
    Man.Settings().SpeakerQualityFlags = 0x4A;
    Man.Settings().TalkQualityFlags = 0x21;
    struct Case {
        ManagerState state;
        std::string password;
        std::string trailer;
    } cases[] = {
        {ManagerState::Idle, "", ""},
        {ManagerState::Speaker, "", "\x4A"},
        {ManagerState::ConferenceOwner, "", std::string("\0\x21", 2)},
        {ManagerState::ConferenceOwner, "pw", Md5Hex("pw") + std::string("\0\x21", 2)},
    };
    for (const auto& c : cases) {
        Man.SetState(c.state);
        Man.Peers().Own().UserInfo.ConferencePassword = c.password;
        Man.SendDiscovery(Block, true);
        Strings sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u);
        size_t base = 11 + 3 + 6 + 5 + 33 + 9; // word, texts with zeros, nine bytes
        EXPECT_EQ(sent[0].substr(base), c.trailer) << int(StateByte(c.state));
        EXPECT_EQ(static_cast<uint8_t>(sent[0][base - 9]), StateByte(c.state));
    }
}

TEST_F(ManFixture, WhoIsThereRegistersTheSenderOnceAndAnswers) {
    // A loopback address, so that the answer reaches the sink.
    Receive("127.0.0.2", Discovery(false, "bob", ManagerState::Idle));
    Strings sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u); // the reply went to the asker
    EXPECT_EQ(sent[0].substr(0, 8), "ThereIs ");
    Receive("127.0.0.2", Discovery(true, "bob", ManagerState::Idle));
    Receive("127.0.0.2", Discovery(true, "bobby", ManagerState::Idle)); // record is never refreshed
    // The later nick "bobby" leaves no trace: a known address gets neither a second row nor a new
    // caption.
    EXPECT_EQ(Captions(), (Strings{"bob@127.0.0.2#0"}));
    EXPECT_EQ(Man.Users().at("127.0.0.2").ComputerName, "bob-pc");
    EXPECT_EQ(Sounds.Events, (Strings{"play "})); // the entry sound, once
}

TEST_F(ManFixture, DiscoveryWithoutItsSpaceIsDropped) {
    Receive("10.0.0.2", "ThereIs");
    Receive("10.0.0.2", "WhoIsThere");
    EXPECT_TRUE(Man.Users().empty());
    EXPECT_EQ(Man.UserList().Count(), 0);
}

// A request that does not parse gets no answer: a few bytes must not buy a
// reply several times their size to whatever source they claim.
TEST_F(ManFixture, OnlyARequestThatParsesIsAnswered) {
    // Cut at 20 bytes, the request holds its word and space (11), "bob" with its zero (4) and five
    // letters of the computer name, so it ends inside a text.
    const std::string whole = Discovery(false, "bob", ManagerState::Idle);
    for (const std::string& cut :
         {std::string("WhoIsThere"), std::string("WhoIsThere "), whole.substr(0, 20)})
        Receive("127.0.0.2", cut);
    EXPECT_TRUE(TakeSent().empty());
    Receive("127.0.0.2", whole);
    EXPECT_EQ(TakeSent().size(), 1u);
}

// An unnamed state value must not cost the peer its record or its row; the byte is stored as
// received and the row simply has no icon.
TEST_F(ManFixture, APeerStateWithoutANameIsKeptAsItCame) {
    Hello("10.0.0.9", "odd", ManagerState{200});
    ASSERT_EQ(Man.Users().count("10.0.0.9"), 1u);
    EXPECT_EQ(StateByte(Man.Users().at("10.0.0.9").PeerState), 200);
    const int row = Man.UserList().FindByAddress("10.0.0.9");
    ASSERT_GE(row, 0);
    EXPECT_EQ(Man.UserList().Row(row).Icon, PeerIcons::NoIcon);
}

TEST_F(ManFixture, RowsLearnOfSpeakerAndConference) {
    int restarts = 0;
    TVoiceLink link(Man.Peers()); // what voice learns of the rows
    link.OnSpeakerQualityChanged = [&](uint8_t q) { restarts += q; };
    Man.SetState(ManagerState::Listener);
    Receive("10.0.0.7", Discovery(true, "radio", ManagerState::Speaker, 0x09));
    EXPECT_TRUE(link.SpeakerExists);
    EXPECT_EQ(link.SpeakerQuality, 0x09);
    EXPECT_EQ(restarts, 9);
    Receive("10.0.0.11", Discovery(true, "conf", ManagerState::ConferenceOwner, 0, "d1g", 0x33));
    EXPECT_TRUE(link.ConferenceExists);
    EXPECT_EQ(link.OwnerAddress, "10.0.0.11");
    EXPECT_EQ(link.ConferenceDigest, "d1g");
    EXPECT_EQ(link.ConferenceQuality, 0x33);
    EXPECT_EQ(Captions(), (Strings{"conf@10.0.0.11#3", "radio@10.0.0.7#1"}));
}

TEST_F(ManFixture, RefreshPurgesSilentPeersAndRestoresAnsweringOnes) {
    Hello("10.0.0.2", "bob");
    Hello("10.0.0.3", "carol");
    Man.UserList().SetChecked(Man.UserList().FindByAddress("10.0.0.2"), true);
    Man.UserList().SetCurrentRow(Man.UserList().FindByAddress("10.0.0.2"));
    TakeSent();
    Man.RefreshUserList();
    EXPECT_EQ(Man.UserList().Count(), 0);
    EXPECT_EQ(Man.Peers().PurgeCountdown, 50);
    Strings sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].substr(0, 11), "WhoIsThere ");

    Hello("10.0.0.2", "bob");
    for (int i = 0; i < 49; ++i)
        EXPECT_FALSE(Man.TickPurge());
    EXPECT_EQ(Man.Users().size(), 2u); // carol still known until the countdown ends
    EXPECT_TRUE(Man.TickPurge());
    EXPECT_EQ(Man.Peers().PurgeCountdown, 0);
    EXPECT_EQ(Man.Users().count("10.0.0.3"), 0u);
    ASSERT_EQ(Man.UserList().Count(), 1);
    const TUserListRow& bob = Man.UserList().Row(0);
    EXPECT_TRUE(bob.Checked);
    EXPECT_EQ(bob.Icon, 12);
    EXPECT_TRUE(bob.Selected);
    EXPECT_TRUE(bob.DropTarget);
    EXPECT_EQ(Man.UserList().CurrentRow(), 0);
    EXPECT_EQ(Window.Events, (Strings{"refresh off", "refresh on"}));
    EXPECT_FALSE(Man.TickPurge());
}

TEST_F(ManFixture, RefreshWhileCountingStartsAgainAtFifty) {
    Man.RefreshUserList();
    for (int i = 0; i < 30; ++i)
        Man.TickPurge();
    Man.RefreshUserList();
    EXPECT_EQ(Man.Peers().PurgeCountdown, 50);
}

struct SeenEvent {
    std::string Address;
    int State = 0;
    bool FirstHeard = false;
    bool operator==(const SeenEvent&) const = default;
};

// The registry's news of peers, as a wing subscribed to it hears them.
class PeerNews : public ManFixture {
protected:
    void SetUp() override {
        ManFixture::SetUp();
        Man.Events().PeerSeen.Subscribe([this](const TPeerSeen& s) {
            Seen.push_back({s.Address, StateByte(s.Packet.State), s.FirstHeard});
        });
        Man.Events().PeerGone.Subscribe([this](const std::string& a) { Gone.push_back(a); });
    }
    std::vector<SeenEvent> Seen;
    Strings Gone;
};

TEST_F(PeerNews, EveryDiscoveryTakenInIsSeenAndOnlyTheFirstMakesTheRecord) {
    Hello("10.0.0.2", "bob", ManagerState::Talking);
    Hello("10.0.0.2", "bob", ManagerState::Idle);
    Receive("10.0.0.2", "ThereIs"); // cut short: nothing to take in
    Man.RefreshUserList();
    Hello("10.0.0.2", "bob", ManagerState::Idle); // answers the refresh
    const int talking = StateByte(ManagerState::Talking), idle = StateByte(ManagerState::Idle);
    EXPECT_EQ(Seen, (std::vector<SeenEvent>{{"10.0.0.2", talking, true},
                                            {"10.0.0.2", idle, false},
                                            {"10.0.0.2", idle, false}}));
    EXPECT_TRUE(Gone.empty());
}

TEST_F(PeerNews, PurgeTellsOfEachSilentPeerWhileItsRecordIsThere) {
    Hello("10.0.0.2", "bob");
    Hello("10.0.0.3", "carol");
    size_t recordsWhenTold = 0;
    Man.Events().PeerGone.Subscribe(
        [&](const std::string&) { recordsWhenTold = Man.Users().size(); });
    Man.RefreshUserList();
    Hello("10.0.0.3", "carol");
    for (int i = 0; i < TQVMan::PurgeTicks; ++i)
        Man.TickPurge();
    EXPECT_EQ(Gone, (Strings{"10.0.0.2"}));
    EXPECT_EQ(recordsWhenTold, 2u);
    EXPECT_EQ(Man.Users().count("10.0.0.2"), 0u);
}

TEST_F(PeerNews, ARenameIsToldWithItsRowShowingItAndARefreshUntilItsPurge) {
    Hello("10.0.0.2", "bob");
    Strings renamed;
    Man.Events().PeerRenamed.Subscribe(
        [&](const std::string& a) { renamed.push_back(a + "=" + Man.CurrentNick(a)); });
    std::vector<bool> refreshing;
    Man.Events().Refreshing.Subscribe([&](bool running) { refreshing.push_back(running); });
    Receive("10.0.0.2", "Rename zed");
    Receive("10.0.0.9", "Rename ghost"); // no row: nobody is told
    EXPECT_EQ(renamed, (Strings{"10.0.0.2=zed"}));
    Man.RefreshUserList();
    EXPECT_EQ(refreshing, (std::vector<bool>{true}));
    for (int i = 0; i < TQVMan::PurgeTicks; ++i)
        Man.TickPurge();
    EXPECT_EQ(refreshing, (std::vector<bool>{true, false}));
}

TEST_F(PeerNews, ASubscriberThatLeavesIsToldNoMore) {
    int told = 0;
    const uint32_t id = Man.Events().Leaving.Subscribe([&] { ++told; });
    Man.EndAllSessions();
    Man.Events().Leaving.Unsubscribe(id);
    Man.EndAllSessions();
    EXPECT_EQ(told, 1);
}

TEST_F(ManFixture, PresenceChangesOnlyTheExactAddress) {
    Hello("10.0.0.1", "a");
    Hello("10.0.0.12", "b");
    Man.UserList().SetIcon(0, 12); // a is the current addressee
    Receive("10.0.0.12", "IamAbsent b-pc");
    EXPECT_EQ(Captions(), (Strings{"a@10.0.0.1#12", "b@10.0.0.12#2"}));
    Receive("10.0.0.1", "IamAbsent a-pc");
    EXPECT_EQ(Man.UserList().Row(0).Icon, 14);
    Receive("10.0.0.1", "IamComeBack a-pc");
    EXPECT_EQ(Man.UserList().Row(0).Icon, 12);
    Receive("10.0.0.99", "IamAbsent nobody");
    EXPECT_EQ(Man.Users().size(), 2u);
    // Two arrivals, two absences and one return make five; the unknown sender causes no sound.
    EXPECT_EQ(Sounds.Events, (Strings{"play ", "play ", "play ", "play ", "play "}));
}

TEST_F(ManFixture, RenameChangesTheCaptionOnly) {
    Hello("10.0.0.2", "bob");
    Hello("10.0.0.3", "carol");
    Receive("10.0.0.2", "Rename zed the second");
    // The new caption keeps its spaces, and the row moves behind carol although its address is
    // lower, so the order follows the caption.
    EXPECT_EQ(Captions(), (Strings{"carol@10.0.0.3#0", "zed the second@10.0.0.2#0"}));
    EXPECT_EQ(Man.Users().at("10.0.0.2").Nick, "bob");
    Receive("10.0.0.9", "Rename ghost"); // unknown sender: nothing
    EXPECT_EQ(Man.UserList().Count(), 2);
}

TEST_F(ManFixture, ExitRemovesRecordAndRow) {
    TVoiceLink link(Man.Peers()); // the call's partner is voice's
    Hello("10.0.0.2", "bob");
    Hello("10.0.0.3", "carol");
    Man.UserList().SetIcon(0, 12);
    Man.UserList().SetCurrentRow(0);
    Man.Peers().Addressee.PartnerRow = 1;
    link.PartnerAddress = "10.0.0.3";
    Sounds.Events.clear();
    Receive("10.0.0.2", "Exit bob");
    EXPECT_EQ(Man.Users().count("10.0.0.2"), 0u);
    EXPECT_EQ(Captions(), (Strings{"carol@10.0.0.3#0"}));
    EXPECT_EQ(Man.UserList().CurrentRow(), -1);
    EXPECT_EQ(Man.Peers().Addressee.PartnerRow, 0); // still carol's row
    EXPECT_EQ(Sounds.Events, (Strings{"play "}));
    Receive("10.0.0.3", "Exit carol");
    EXPECT_EQ(Man.UserList().Count(), 0);
    EXPECT_EQ(link.PartnerAddress, ""); // the last row gone: partner reset
}

TEST_F(ManFixture, ExitOfAnUnlistedPeerOnlyForgetsIt) {
    TVoiceLink link(Man.Peers());
    Hello("10.0.0.2", "bob");
    Man.RefreshUserList();
    Sounds.Events.clear();
    link.PartnerAddress = "10.0.0.4";
    Receive("10.0.0.2", "Exit bob");
    EXPECT_TRUE(Man.Users().empty());
    EXPECT_TRUE(Sounds.Events.empty());
    EXPECT_EQ(link.PartnerAddress, "10.0.0.4");
}

TEST_F(ManFixture, PartnerRowIsFoundByCaptionFromTheSecondRow) {
    Man.Peers().Addressee.PartnerName = "bob";
    Hello("10.0.0.2", "bob");
    EXPECT_EQ(Man.Peers().Addressee.PartnerRow, 0);
    Hello("10.0.0.1", "alice");
    EXPECT_EQ(Man.Peers().Addressee.PartnerRow, 1);
    Hello("10.0.0.3", "bob"); // a second "bob": the search starts at row 1
    EXPECT_EQ(Man.Peers().Addressee.PartnerRow, 1);
    Man.Peers().Addressee.PartnerName = "nobody";
    Man.Peers().FindPartnerRow();
    EXPECT_EQ(Man.Peers().Addressee.PartnerRow, -1);
}

TEST_F(ManFixture, PartnerRowKeepsNamingThePartnersRowAsRowsMove) {
    Hello("10.0.0.5", "m");
    Man.Peers().Addressee.PartnerRow = 0; // chosen by a click, no name yet
    Hello("10.0.0.1", "a");               // sorts in front
    EXPECT_EQ(Man.Peers().Addressee.PartnerRow, 1);
    Receive("10.0.0.1", "Rename z"); // moves behind
    EXPECT_EQ(Man.Peers().Addressee.PartnerRow, 0);
    Hello("10.0.0.2", "b");
    Receive("10.0.0.2", "Exit b");
    EXPECT_EQ(Man.Peers().Addressee.PartnerRow, 0);
    Receive("10.0.0.5", "Exit m");
    EXPECT_EQ(Man.Peers().Addressee.PartnerRow, -1); // its row is gone
    // A refresh empties the list; the selected user answering is the
    // addressee again.
    Hello("10.0.0.5", "m");
    Man.UserList().SetCurrentRow(Man.UserList().FindByAddress("10.0.0.5"));
    Man.RefreshUserList();
    EXPECT_EQ(Man.Peers().Addressee.PartnerRow, -1);
    Hello("10.0.0.1", "a");
    Hello("10.0.0.5", "m");
    EXPECT_EQ(Man.Peers().Addressee.PartnerRow, Man.UserList().FindByAddress("10.0.0.5"));
    EXPECT_EQ(Man.Peers().Addressee.PartnerRow, 1);
}

TEST_F(ManFixture, MarksOutlastRepeatedRefreshesButNotThePurge) {
    Hello("10.0.0.2", "bob");
    Hello("10.0.0.3", "carol");
    Man.UserList().SetChecked(Man.UserList().FindByAddress("10.0.0.2"), true);
    Man.UserList().SetChecked(Man.UserList().FindByAddress("10.0.0.3"), true);
    Man.UserList().SetCurrentRow(Man.UserList().FindByAddress("10.0.0.3"));
    Man.RefreshUserList();
    // The list is already empty at this second refresh, so the marks have to come from what the
    // first one saved, not from the rows.
    Man.RefreshUserList(); // bob and carol have not answered the first one yet
    Hello("10.0.0.3", "carol");
    EXPECT_TRUE(Man.UserList().IsChecked("10.0.0.3"));
    EXPECT_TRUE(Man.UserList().IsCurrent("10.0.0.3"));
    // Ticks until the purge happens, whatever the length of the countdown.
    while (!Man.TickPurge()) {
    }
    ASSERT_EQ(Man.Users().count("10.0.0.2"), 0u);
    // Purged, bob is a new peer when he comes back: no tick of old.
    Hello("10.0.0.2", "bob");
    EXPECT_FALSE(Man.UserList().IsChecked("10.0.0.2"));
    // One more refresh shows that the old mark is not waiting among the saved ones either.
    Man.RefreshUserList();
    Hello("10.0.0.2", "bob");
    EXPECT_FALSE(Man.UserList().IsChecked("10.0.0.2"));
}

TEST_F(ManFixture, AbsentActionOnlyFromIdleOrAbsent) {
    ASSERT_TRUE(Man.ToggleAbsent());
    EXPECT_EQ(Man.State(), ManagerState::Absent);
    ASSERT_TRUE(Man.ToggleAbsent());
    EXPECT_EQ(Man.State(), ManagerState::Idle);
    Man.SetState(ManagerState::Talking);
    // The refused switch returns false and leaves no trace: the lists below hold one datagram and
    // one tray change for each of the two that succeeded.
    EXPECT_FALSE(Man.ToggleAbsent());
    EXPECT_EQ(Man.State(), ManagerState::Talking);
    EXPECT_EQ(TakeSent(), (Strings{"IamAbsent mybox", "IamComeBack mybox"}));
    EXPECT_EQ(Tray.Events, (Strings{"1:2:Quorvane Free [me]", "1:8:-"}));
}

TEST_F(ManFixture, NickChangeIsAnnouncedOnce) {
    // Equal to the nick set by the fixture, so nothing is sent; the repeated "Me Too" is silent
    // for the same reason.
    Man.ApplyNick("me");
    Man.ApplyNick("Me Too");
    Man.ApplyNick("Me Too");
    EXPECT_EQ(TakeSent(), (Strings{"Rename Me Too"}));
    EXPECT_EQ(Man.Net().Nick, "Me Too");
}

TEST_F(ManFixture, EndAllSessionsSaysExitAndRemovesTheTray) {
    Strings order;
    Man.Events().Leaving.Subscribe([&] { order.push_back("sessions"); });
    Man.OnStopSoundEngine = [&] { order.push_back("sound"); };
    Man.EndAllSessions();
    EXPECT_EQ(order, (Strings{"sessions", "sound"}));
    EXPECT_EQ(TakeSent(), (Strings{"Exit me"}));
    EXPECT_EQ(Tray.Events, (Strings{"2:-1:-"}));
}

TEST_F(ManFixture, IdentityCarriesTheFixedUserIdAndBuildVersion) {
    Man.SetupIdentity("255.255.0.0");
    EXPECT_EQ(Man.Peers().Own().UserInfo.UserId, Md5Hex(TQVMan::UserIdText));
    EXPECT_EQ(Man.Peers().Own().UserInfo.UserId.size(), 32u);
    EXPECT_EQ(Man.Net().SubnetMask, "255.255.0.0");
    EXPECT_EQ(Man.Peers().Own().VersionNumbers[0], QV_VERSION_MAJOR);
    EXPECT_EQ(Man.VersionText().back(), ' ');
    EXPECT_FALSE(Man.Net().ComputerName.empty());
}

} // namespace

#include "settings/TQVSettingsRepository.h"

namespace {

TEST_F(ManFixture, EventSoundsComeFromTheSettingsUnlessDisabled) {
    TQVSettingsRepository repo;
    repo.SoundFiles.Path[TQVSettingsRepository::SndEntry] = ".\\Sounds\\Entry.wav";
    repo.SoundFiles.Path[TQVSettingsRepository::SndExit] = ".\\Sounds\\Exit.wav";
    Man.Repository = &repo;
    Hello("10.0.0.2", "bob");
    // No path is set for this event, so the player is called with an empty one.
    Receive("10.0.0.2", "IamComeBack bob-pc");
    // From here even events with a path stay silent: neither bob's exit nor carol's entry reaches
    // the player, which leaves the two sounds from before.
    repo.DisableSoundMessages = true;
    Receive("10.0.0.2", "Exit bob");
    Hello("10.0.0.3", "carol");
    EXPECT_EQ(Sounds.Events, (std::vector<std::string>{"play .\\Sounds\\Entry.wav", "play "}));
}

} // namespace
