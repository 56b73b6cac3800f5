// The message handling on a real manager: handlers from its table, replies
// over real UDP sockets on loopback, lines in a real log file.

#include "MessageFakes.h"
#include "comm/core/TManMessagesHost.h"
#include "comm/manager/TQVMan.h"
#include "comm/messages/TQVMessages.h"
#include "net/TDiscoveryPacket.h"
#include "net/TUDPServer.h"
#include "settings/TMessageLog.h"
#include "settings/TQVSettingsRepository.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <poll.h>

using namespace msgtest;

namespace {

// Takes one datagram from the peer's queue, waiting up to ten seconds. Failure comes back as a
// text in angle brackets, so a comparison prints it beside the expected message. Datagrams left
// unread are returned by later calls, so a test must read them in the order they were sent.
std::string ReceiveOne(TUDPServer& peer) {
    pollfd p{peer.OpenResult(), POLLIN, 0};
    if (poll(&p, 1, 10000) != 1)
        return "<nothing>";
    char buf[2100] = {};
    char sender[32] = {};
    int n = peer.Receive(sender, buf, sizeof buf);
    return n > 0 ? std::string(buf, size_t(n)) : "<error>";
}

struct ManFixture {
    ManFixture() {
        Main.MemoEntry.Shown = Window.MemoEntry.Shown = false;
        Man.Net().Nick = "me";
        Man.Repository = &Repo;
        Control.Service = std::to_string(Peer.LocalPort());
        Control.Targets.push_back("127.0.0.1");
        Man.Control = &Control;
        Host.Log = &Log;
        RegisterMessageHandlers(Man, M.Handlers);
    }
    void Run(TCommandWord word, const std::string& payload,
             const std::string& sender = "127.0.0.1") {
        CommandBlock block;
        block.SetReceived(sender, payload);
        Man.RunHandler(word, block);
    }

    TQVMan Man;
    TQVSettingsRepository Repo;
    TMessageLog Log;
    TUDPServer Peer{"127.0.0.1", "0"};
    TUDPServer Control{"127.0.0.1", "0"};
    TManMessagesHost Host{Man};
    FakeHost Controls;
    FakeMainWindow Main;
    FakeMessageWindow Window;
    TQVMessages M{Host, Controls, Main, Window, Man.ViewMode()};
};

} // namespace

TEST(ManMessagesHost, HandlersReplyLogAndUseTheRegistry) {
    ManFixture f;
    ASSERT_GE(f.Peer.OpenResult(), 0);
    ASSERT_GE(f.Control.OpenResult(), 0);
    // The process id keeps test programs that run at the same time out of one another's directory.
    const auto dir =
        std::filesystem::temp_directory_path() / ("qvmsg-log-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(f.Log.Open((dir / "Messages.txt").string()));

    f.Repo.LogFiles.MessagesEnabled = true;
    f.Run(TCommandWord::Message, "Message ann:hello");
    EXPECT_EQ(ReceiveOne(f.Peer), "ReceiveMessage me");
    EXPECT_EQ(f.M.MessageList.Count(), 1u);
    EXPECT_EQ(f.M.MessageList.All()[0].Address, "127.0.0.1");

    // An unknown chat sender draws a discovery broadcast to the targets.
    f.Run(TCommandWord::ChatMessage, "ChatMessage main hi all");
    EXPECT_EQ(ReceiveOne(f.Peer).substr(0, 10), "WhoIsThere");
    TQVUser ann;
    ann.Nick = "Ann";
    // From here the sender is known by address, which gives the log line below its nick.
    f.Man.Users()["127.0.0.1"] = ann;
    f.Run(TCommandWord::ReceiveMessage, "ReceiveMessage Ann");
    // Turns off the log but not the receipt: this message is still answered, and that answer is
    // the first datagram read after the "/msg" below.
    f.Repo.LogFiles.MessagesEnabled = false;
    f.Run(TCommandWord::Message, "Message ann:not logged");

    // "/msg" finds the peer by nick in the registry.
    f.Main.EditEntry.SetText("/msg Ann hi");
    EXPECT_TRUE(f.M.ShortCut.QuorvaneEventsShortCut(TKey::Enter));
    EXPECT_EQ(ReceiveOne(f.Peer), "ReceiveMessage me");
    EXPECT_EQ(ReceiveOne(f.Peer), "Message me:hi");

    // Closed before reading, so the lines are in the file; binary mode keeps the CR LF endings as
    // written.
    f.Log.Close();
    std::ifstream in(dir / "Messages.txt", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(log.find("> hello\r\n"), std::string::npos);
    EXPECT_NE(log.find("] Receive message Ann (127.0.0.1)\r\n"), std::string::npos);
    EXPECT_EQ(log.find("not logged"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(ManMessagesHost, MsgLooksUpTheAddressBeforeNicks) {
    ManFixture f;
    // The impostor's nick is the address of another user, and two users share the nick "someone",
    // so both kinds of clash are covered.
    TQVUser local, impostor, twin;
    local.Nick = "someone";
    impostor.Nick = "127.0.0.1";
    twin.Nick = "someone";
    f.Man.Users()["127.0.0.1"] = local;
    f.Man.Users()["10.9.9.9"] = impostor;
    f.Man.Users()["127.0.0.2"] = twin;
    EXPECT_EQ(f.Host.FindUser("127.0.0.1"), std::optional<std::string>("127.0.0.1"));
    EXPECT_EQ(f.Host.FindUser("someone"), std::optional<std::string>("127.0.0.1"));
    EXPECT_EQ(f.Host.FindUser("nobody"), std::nullopt);
    EXPECT_EQ(f.Host.NickOf("10.9.9.9"), std::optional<std::string>("127.0.0.1"));

    f.Main.EditEntry.SetText("/msg 127.0.0.1 by address");
    EXPECT_TRUE(f.M.ShortCut.QuorvaneEventsShortCut(TKey::Enter));
    EXPECT_EQ(ReceiveOne(f.Peer), "Message me:by address");
}

// A user away from the windows: every notice is shown, as "summary|body".
struct AwayNotices : INoticeView {
    std::vector<std::string> Shown;
    void ShowNotice(const TNotice& n) override { Shown.push_back(n.Summary + "|" + n.Body); }
    void WithdrawNotice(TNoticeKind, unsigned) override {}
    bool UserInWindow() const override { return false; }
    void DemandAttention(bool) override {}
};

TEST(ManMessagesHost, NoticesNameTheSenderAndSkipOurOwnChatLines) {
    AwayNotices view;
    ManFixture f;
    f.Man.Notices().View = &view;
    TQVUser ann;
    ann.Nick = "Ann";
    f.Man.Users()["127.0.0.1"] = ann;
    f.Run(TCommandWord::Message, "Message ann:hello");
    f.Run(TCommandWord::ChatMessage, "ChatMessage main hi all");
    // Our own broadcast comes back to us: no news.
    f.Man.Net().SetLocalAddresses({"127.0.0.1"});
    f.Run(TCommandWord::ChatMessage, "ChatMessage main my own line");
    EXPECT_EQ(view.Shown, (std::vector<std::string>{"Message from ann|hello", "Chat|Ann: hi all"}));
    f.Man.Notices().View = nullptr;
}

TEST(ManMessagesHost, ChatNoticesNameTheSenderAsItIsCalledNow) {
    AwayNotices view;
    ManFixture f;
    f.Man.Notices().View = &view;
    TDiscoveryPacket ann;
    ann.IsReply = true;
    ann.Nick = "Ann";
    f.Man.Peers().RegisterPeer(ann, "127.0.0.1");
    f.Run(TCommandWord::ChatMessage, "ChatMessage main hi all");
    // The peer renames itself: the notice up now names it anew, and so do
    // the next lines; the registry keeps the name it met.
    f.Run(TCommandWord::Rename, "Rename Annie");
    f.Run(TCommandWord::ChatMessage, "ChatMessage main it is me");
    EXPECT_EQ(view.Shown, (std::vector<std::string>{"Chat|Ann: hi all", "Chat|Annie: hi all",
                                                    "Chat (2)|Annie: hi all\nAnnie: it is me"}));
    EXPECT_EQ(f.Man.Users().at("127.0.0.1").Nick, "Ann");
    f.Man.Notices().View = nullptr;
}

// Chat lines and receipts from unknown senders (forged ones, as many as a
// flood brings) ask who is there once a second, not once a datagram.
TEST(ManMessagesHost, UnknownSendersDrawOneWhoIsThereASecond) {
    ManFixture f;
    auto now = std::chrono::steady_clock::now();
    f.Man.Peers().Clock = [&] { return now; };
    auto broadcasts = [&] {
        f.Control.SendTo("127.0.0.1", "--marker--");
        int count = 0;
        for (std::string got; (got = ReceiveOne(f.Peer)) != "--marker--";) {
            if (got == "<nothing>")
                return -1;
            count += got.starts_with("WhoIsThere ");
        }
        return count;
    };
    for (int i = 0; i < 50; ++i) {
        const std::string sender = "10.1.0." + std::to_string(i);
        f.Run(TCommandWord::ChatMessage, "ChatMessage main hi", sender);
        f.Run(TCommandWord::ReceiveMessage, "ReceiveMessage x", sender);
    }
    EXPECT_EQ(broadcasts(), 1);
    now += std::chrono::milliseconds(999);
    f.Run(TCommandWord::ChatMessage, "ChatMessage main hi", "10.2.0.1");
    EXPECT_EQ(broadcasts(), 0);
    now += std::chrono::milliseconds(1);
    f.Run(TCommandWord::ChatMessage, "ChatMessage main hi", "10.1.0.1");
    f.Run(TCommandWord::ChatMessage, "ChatMessage main hi", "10.2.0.2");
    EXPECT_EQ(broadcasts(), 1);
    // Every line is still shown, under its sender's address.
    EXPECT_NE(f.M.Form.ChatView.PlainText().find("<10.2.0.2> hi"), std::string::npos);
}
