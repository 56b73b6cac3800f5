#include "ManFixture.h"

#include "comm/files/TExtensionPeers.h"
#include "comm/files/TFileTransfers.h"

#include <string>

namespace {

const std::string Peer = "127.0.0.2";

std::string HelloOf(bool answer, const std::string& instance, uint16_t port = 4000) {
    TExtensionHello h;
    h.Answer = answer;
    h.Port = port;
    h.Key = std::string(64, 'e');
    h.Instance = instance;
    return h.Build();
}

class ExtensionPeersTest : public ManFixture {
protected:
    void SetUp() override {
        ManFixture::SetUp();
        TExtensionHello own;
        own.Port = 2003;
        own.Key = std::string(64, 'd');
        own.Instance = "00000000000000aa";
        Peers = std::make_unique<TExtensionPeers>(
            Man.Peers(), own, [this](const std::string& address, const std::string& bytes) {
                Control->SendTo(address, bytes);
            });
        Peers->Attach();
        Ask = own.Build();
        own.Answer = true;
        Answer = own.Build();
    }
    void ReceiveHello(const std::string& bytes, const std::string& from = Peer) {
        Block.SetReceived(from, bytes);
        Man.Peers().Router().RunExtensionHandler(Block);
    }
    bool Marked() const {
        int row = Man.UserList().FindByAddress(Peer);
        return row >= 0 && Man.UserList().Row(row).Quorvane;
    }

    std::unique_ptr<TExtensionPeers> Peers;
    std::string Ask, Answer;
};

} // namespace

// One ask for each time the registry takes the peer in, whatever else it
// says meanwhile; a peer that never answers hears nothing more of us.
TEST_F(ExtensionPeersTest, OneAskEachTimeAPeerIsFirstRegistered) {
    Hello(Peer, "plain");
    EXPECT_EQ(TakeSentTo(), (std::vector<Sent>{{Peer, Ask}}));
    Receive(Peer, Discovery(false, "plain", ManagerState::Idle));
    Hello(Peer, "plain");
    Receive(Peer, "IamAbsent plain-pc");
    Man.RefreshUserList();
    Hello(Peer, "plain"); // back after a refresh: still the same registration
    auto sent = TakeSent();
    for (const std::string& bytes : sent)
        EXPECT_FALSE(bytes.starts_with("QvHello")) << bytes;
    EXPECT_FALSE(Marked());
    Receive(Peer, "Exit plain");
    Hello(Peer, "plain");
    EXPECT_EQ(TakeSentTo(), (std::vector<Sent>{{Peer, Ask}}));
}

TEST_F(ExtensionPeersTest, OneAnswerPerStartOfTheAskingCopy) {
    Hello(Peer, "bob");
    TakeSent();
    ReceiveHello(HelloOf(false, "1111111111111111"));
    ReceiveHello(HelloOf(false, "1111111111111111")); // asked again: nothing new
    ReceiveHello(HelloOf(true, "1111111111111111"));  // an answer wants none
    EXPECT_EQ(TakeSentTo(), (std::vector<Sent>{{Peer, Answer}}));
    ReceiveHello(HelloOf(false, "2222222222222222", 4001)); // it started again
    EXPECT_EQ(TakeSentTo(), (std::vector<Sent>{{Peer, Answer}}));
    ASSERT_NE(Peers->Find(Peer), nullptr);
    EXPECT_EQ(Peers->Find(Peer)->Port, 4001);
    EXPECT_TRUE(Marked());
}

TEST_F(ExtensionPeersTest, TheMarkFollowsTheRowAndOnlyAWholeHelloSetsIt) {
    Hello(Peer, "bob");
    ReceiveHello("QvHello 1 ask 4000 " + std::string(64, 'e')); // cut short
    ReceiveHello(HelloOf(true, "111111111111111X"));
    EXPECT_FALSE(Marked());
    EXPECT_EQ(Peers->Find(Peer), nullptr);
    ReceiveHello(HelloOf(true, "1111111111111111"));
    EXPECT_TRUE(Marked());
    // A refresh empties the list; the row that comes back keeps its mark.
    Man.RefreshUserList();
    EXPECT_EQ(Man.UserList().Count(), 0);
    Hello(Peer, "bob");
    EXPECT_TRUE(Marked());
    // Gone and back: another program may answer there now.
    Receive(Peer, "Exit bob");
    Hello(Peer, "bob");
    EXPECT_FALSE(Marked());
    EXPECT_EQ(Peers->Find(Peer), nullptr);
}

// An ask from an address the registry does not know yet (its discovery
// reply is still on the way) is answered all the same: the asker needs it.
TEST_F(ExtensionPeersTest, AnAskBeforeTheDiscoveryIsAnsweredAndKept) {
    ReceiveHello(HelloOf(false, "1111111111111111"));
    EXPECT_EQ(TakeSentTo(), (std::vector<Sent>{{Peer, Answer}}));
    EXPECT_NE(Peers->Find(Peer), nullptr);
}

// Many peers met at once are greeted a few per tick, each once; one that
// left before its turn is not.
TEST_F(ExtensionPeersTest, AsksBeyondATicksBudgetWaitForTheNextTicks) {
    const std::size_t budget = TExtensionPeers::AsksPerTick;
    std::vector<std::string> addresses;
    for (std::size_t i = 0; i < budget * 2 + 2; ++i)
        addresses.push_back("127.0.1." + std::to_string(i + 1));
    for (const std::string& a : addresses)
        Hello(a, "p" + a);
    EXPECT_EQ(TakeSent().size(), budget);
    EXPECT_TRUE(Peers->AsksWaiting());
    Receive(addresses[budget], "Exit gone");
    Peers->Tick();
    auto sent = TakeSentTo();
    ASSERT_EQ(sent.size(), budget);
    EXPECT_EQ(sent.front().To, addresses[budget + 1]);
    Peers->Tick();
    EXPECT_EQ(TakeSentTo(), (std::vector<Sent>{{addresses.back(), Ask}}));
    EXPECT_FALSE(Peers->AsksWaiting());
}

// Files dropped on the message window go to the ticked copies of ours, or
// to the current row when none is ticked; never to a peer of the common
// protocol only.
TEST_F(ExtensionPeersTest, DroppedFilesGoToTickedCopiesOfOursElseTheCurrentRow) {
    Hello("127.0.0.2", "ann");
    Hello("127.0.0.3", "bob");
    Hello("127.0.0.4", "plain");
    ReceiveHello(HelloOf(true, "1111111111111111"), "127.0.0.2");
    ReceiveHello(HelloOf(true, "2222222222222222"), "127.0.0.3");
    TUserListModel& list = Man.UserList();
    auto row = [&](const char* a) { return list.FindByAddress(a); };
    EXPECT_TRUE(TFileTransfers::DropTargets(list).empty());
    list.SetCurrentRow(row("127.0.0.4"));
    EXPECT_TRUE(TFileTransfers::DropTargets(list).empty());
    list.SetCurrentRow(row("127.0.0.3"));
    EXPECT_EQ(TFileTransfers::DropTargets(list), (std::vector<std::string>{"127.0.0.3"}));
    list.SetChecked(row("127.0.0.2"), true);
    list.SetChecked(row("127.0.0.4"), true);
    EXPECT_EQ(TFileTransfers::DropTargets(list), (std::vector<std::string>{"127.0.0.2"}));
}
