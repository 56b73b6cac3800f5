#include "comm/present/TDesktopNotices.h"
#include "net/ManagerState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

struct RecordingNotices : INoticeView {
    Strings Events;
    std::vector<TNotice> Shown;
    bool InWindow = false;
    void ShowNotice(const TNotice& n) override {
        Shown.push_back(n);
        Events.push_back("show " + n.Summary + " | " + n.Body);
    }
    void WithdrawNotice(TNoticeKind kind, unsigned tag) override {
        Events.push_back("withdraw " + std::to_string(static_cast<int>(kind)) +
                         (tag ? " #" + std::to_string(tag) : ""));
    }
    bool UserInWindow() const override { return InWindow; }
    void DemandAttention(bool on) override { Events.push_back(on ? "attention" : "calm"); }
};

class NoticesTest : public ::testing::Test {
protected:
    void SetUp() override { Notices.View = &View; }
    bool Enabled = true;
    RecordingNotices View;
    // Declared last, so Enabled is initialised before it is passed in, and View outlives the
    // object that points to it.
    TDesktopNotices Notices{Enabled};
};

// The incoming call demands attention in all three rows, even with notices off; the flag and the
// window state only hold back the notices themselves.
TEST_F(NoticesTest, NothingIsShownToAUserInTheWindowOrWithNoticesOff) {
    struct Case {
        const char* name;
        bool enabled, inWindow;
        Strings expected;
    } cases[] = {
        {"away",
         true,
         false,
         {"attention", "show Incoming call: bob | Call bob (10.0.0.2) 8 kHz",
          "show Message from bob | hello", "show Chat | eve: hi all"}},
        {"in the window", true, true, {"attention"}},
        {"switched off", false, false, {"attention"}},
    };
    for (const Case& c : cases) {
        // A new view and a new notices object for each row keep a call or chat count from leaking
        // into the next one.
        RecordingNotices view;
        view.InWindow = c.inWindow;
        bool enabled = c.enabled;
        TDesktopNotices notices(enabled);
        notices.View = &view;
        notices.IncomingCall("bob", "Call bob (10.0.0.2) 8 kHz");
        notices.MessageArrived("bob", "hello");
        notices.ChatLine("eve", "hi all");
        EXPECT_EQ(view.Events, c.expected) << c.name;
    }
}

TEST_F(NoticesTest, ACallNoticeHasActionsAndGoesWhenTheRingingEnds) {
    Notices.IncomingCall("bob", "Call bob (10.0.0.2) 8 kHz");
    ASSERT_EQ(View.Shown.size(), 1u);
    EXPECT_TRUE(View.Shown[0].CallActions);
    EXPECT_TRUE(View.Shown[0].Urgent);
    EXPECT_EQ(View.Shown[0].Kind, TNoticeKind::Call);
    // A tick while still ringing leaves the notice alone; the first tick in another state takes it
    // down.
    Notices.Tick(ManagerState::Ringing);
    EXPECT_TRUE(Notices.CallShown());
    Notices.Tick(ManagerState::Talking); // answered, declined or hung up
    EXPECT_FALSE(Notices.CallShown());
    EXPECT_EQ(View.Events.back(), "withdraw 0");
    // Attention is called off before the notice is withdrawn, so "calm" stands second from the
    // end.
    EXPECT_EQ(View.Events[View.Events.size() - 2], "calm");
    // Emptied so that the next tick proves the withdrawal happens once, not on each tick after the
    // call.
    View.Events.clear();
    Notices.Tick(ManagerState::Idle);
    EXPECT_TRUE(View.Events.empty());
}

TEST_F(NoticesTest, ChatLinesUpdateOneNoticeUntilTheUserIsBack) {
    for (const char* line : {"one", "two", "three", "four"})
        Notices.ChatLine("eve", line);
    // Every line shows the notice again and marks it as a replacement, so there are four records
    // but one notice on screen. The summary counts all four lines, while the body keeps the last
    // three.
    ASSERT_EQ(View.Shown.size(), 4u);
    for (const TNotice& n : View.Shown)
        EXPECT_TRUE(n.Replaces);
    EXPECT_EQ(View.Shown.back().Summary, "Chat (4)");
    EXPECT_EQ(View.Shown.back().Body, "eve: two\neve: three\neve: four");
    Notices.Tick(ManagerState::Idle); // still away: it stays
    // rfind with position 0 tests for a prefix: the last event is still a show, so the tick
    // withdrew nothing.
    EXPECT_EQ(View.Events.back().rfind("show", 0), 0u);
    View.InWindow = true;
    // The return is noticed on a tick, which withdraws the notice and drops the collected lines.
    // The next line therefore starts without a count.
    Notices.Tick(ManagerState::Idle);
    EXPECT_EQ(View.Events.back(), "withdraw 2");
    View.InWindow = false;
    Notices.ChatLine("eve", "five"); // a fresh start
    EXPECT_EQ(View.Shown.back().Summary, "Chat");
    EXPECT_EQ(View.Shown.back().Body, "eve: five");
}

TEST_F(NoticesTest, ActionsRunWhatTheirKindOffers) {
    Strings ran;
    Notices.OnAnswer = [&] { ran.push_back("answer"); };
    Notices.OnDecline = [&] { ran.push_back("decline"); };
    Notices.OnOpenMessages = [&] { ran.push_back("messages"); };
    Notices.OnOpenChat = [&] { ran.push_back("chat"); };
    Notices.OnShowWindow = [&] { ran.push_back("window"); };
    Notices.ActionInvoked(TNoticeKind::Call, TNoticeAction::Answer);
    Notices.ActionInvoked(TNoticeKind::Call, TNoticeAction::Decline);
    Notices.ActionInvoked(TNoticeKind::Call, TNoticeAction::Open);
    Notices.ActionInvoked(TNoticeKind::Message, TNoticeAction::Open);
    Notices.ActionInvoked(TNoticeKind::Chat, TNoticeAction::Open);
    Notices.ActionInvoked(TNoticeKind::Chat, TNoticeAction::Answer); // not offered there
    EXPECT_EQ(ran, (Strings{"answer", "decline", "window", "messages", "chat"}));
}

TEST_F(NoticesTest, AnOfferAsksUntilItIsSettledAndItsButtonsAnswerThatOffer) {
    Strings ran;
    Notices.OnAcceptFiles = [&](unsigned id) { ran.push_back("accept " + std::to_string(id)); };
    Notices.OnDeclineFiles = [&](unsigned id) { ran.push_back("decline " + std::to_string(id)); };
    Notices.OnShowTransfers = [&] { ran.push_back("transfers"); };
    // Nick in Windows-1251, names in UTF-8: the notice is all UTF-8.
    EXPECT_TRUE(Notices.FilesOffered(7, "\xc0\xed\xff", "12 B: \xd0\x90.txt"));
    EXPECT_TRUE(Notices.FilesOffered(8, "bob", "1 B: x"));
    ASSERT_EQ(View.Shown.size(), 2u);
    const TNotice& offer = View.Shown[0];
    EXPECT_EQ(offer.Kind, TNoticeKind::Offer);
    EXPECT_EQ(offer.Tag, 7u);
    EXPECT_TRUE(offer.Utf8 && offer.OfferActions && offer.Urgent);
    EXPECT_FALSE(offer.CallActions);
    EXPECT_EQ(offer.Summary, "Files from \xd0\x90\xd0\xbd\xd1\x8f");
    EXPECT_EQ(offer.Body, "12 B: \xd0\x90.txt");
    Notices.ActionInvoked(TNoticeKind::Offer, TNoticeAction::Accept, 7);
    Notices.ActionInvoked(TNoticeKind::Offer, TNoticeAction::Decline, 8);
    Notices.ActionInvoked(TNoticeKind::Offer, TNoticeAction::Open, 8);
    Notices.ActionInvoked(TNoticeKind::Transfer, TNoticeAction::Accept, 8); // no buttons there
    Notices.ActionInvoked(TNoticeKind::Transfer, TNoticeAction::Open, 8);
    EXPECT_EQ(ran, (Strings{"accept 7", "decline 8", "transfers", "transfers"}));
    // Each offer's notice goes once, when it is answered or ends.
    View.Events.clear();
    Notices.OfferSettled(7);
    Notices.OfferSettled(7);
    EXPECT_TRUE(Notices.TransferEnded(8, true, false, "bob", "the sender withdrew the offer"));
    EXPECT_EQ(View.Events,
              (Strings{"withdraw 3 #7", "withdraw 3 #8",
                       "show Transfer ended with bob | the sender withdrew the offer"}));
}

TEST_F(NoticesTest, ATransferEndSaysWhichWayAndOnlyToAUserNotLooking) {
    struct Case {
        bool incoming, done, inWindow;
        const char* summary; // empty: nothing shown
    } cases[] = {
        {true, true, false, "Files received from bob"},
        {false, true, false, "Files sent to bob"},
        {false, false, false, "Transfer ended with bob"},
        {true, true, true, ""},
    };
    for (const Case& c : cases) {
        View.Shown.clear();
        View.InWindow = c.inWindow;
        EXPECT_EQ(Notices.TransferEnded(3, c.incoming, c.done, "bob", "1 B: x"), *c.summary != 0);
        EXPECT_EQ(Notices.WouldNotify(), !c.inWindow);
        if (*c.summary) {
            ASSERT_EQ(View.Shown.size(), 1u);
            EXPECT_EQ(View.Shown[0].Kind, TNoticeKind::Transfer);
            EXPECT_EQ(View.Shown[0].Summary, c.summary);
            EXPECT_EQ(View.Shown[0].Tag, 3u);
        } else {
            EXPECT_TRUE(View.Shown.empty());
        }
    }
    // Nor is an offer shown to a user in the window: its dialog asks there.
    EXPECT_FALSE(Notices.FilesOffered(4, "bob", "1 B: x"));
    EXPECT_TRUE(View.Shown.empty());
}

TEST_F(NoticesTest, WithoutAViewNothingHappens) {
    Notices.View = nullptr;
    Notices.IncomingCall("bob", "Call");
    Notices.ChatLine("eve", "hi");
    Notices.Tick(ManagerState::Idle);
    // With no view the call is not marked as shown, so no later tick has anything to withdraw.
    EXPECT_FALSE(Notices.CallShown());
}

} // namespace
