#include "comm/manager/TDesktopNotices.h"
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
    void WithdrawNotice(TNoticeKind kind) override {
        Events.push_back("withdraw " + std::to_string(static_cast<int>(kind)));
    }
    bool UserInWindow() const override { return InWindow; }
    void DemandAttention(bool on) override { Events.push_back(on ? "attention" : "calm"); }
};

class NoticesTest : public ::testing::Test {
protected:
    void SetUp() override { Notices.View = &View; }
    bool Enabled = true;
    RecordingNotices View;
    TDesktopNotices Notices{Enabled};
};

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
    Notices.Tick(ManagerState::Ringing);
    EXPECT_TRUE(Notices.CallShown());
    Notices.Tick(ManagerState::Talking); // answered, declined or hung up
    EXPECT_FALSE(Notices.CallShown());
    EXPECT_EQ(View.Events.back(), "withdraw 0");
    EXPECT_EQ(View.Events[View.Events.size() - 2], "calm");
    View.Events.clear();
    Notices.Tick(ManagerState::Idle);
    EXPECT_TRUE(View.Events.empty());
}

TEST_F(NoticesTest, ChatLinesUpdateOneNoticeUntilTheUserIsBack) {
    for (const char* line : {"one", "two", "three", "four"})
        Notices.ChatLine("eve", line);
    ASSERT_EQ(View.Shown.size(), 4u);
    for (const TNotice& n : View.Shown)
        EXPECT_TRUE(n.Replaces);
    EXPECT_EQ(View.Shown.back().Summary, "Chat (4)");
    EXPECT_EQ(View.Shown.back().Body, "eve: two\neve: three\neve: four");
    Notices.Tick(ManagerState::Idle); // still away: it stays
    EXPECT_EQ(View.Events.back().rfind("show", 0), 0u);
    View.InWindow = true;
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

TEST_F(NoticesTest, WithoutAViewNothingHappens) {
    Notices.View = nullptr;
    Notices.IncomingCall("bob", "Call");
    Notices.ChatLine("eve", "hi");
    Notices.Tick(ManagerState::Idle);
    EXPECT_FALSE(Notices.CallShown());
}

} // namespace
