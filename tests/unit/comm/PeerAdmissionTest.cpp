// Who enters the user registry when forged senders crowd it: strangers at a
// bounded pace, a stranger kept out asked back, the oldest record that never
// answered a refresh giving way.
#include "ManFixture.h"

#include <chrono>

namespace {

using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

std::string Forged(size_t i) {
    return "10." + std::to_string(100 + (i >> 16)) + "." + std::to_string((i >> 8) & 255) + "." +
           std::to_string(i & 255);
}

class AdmissionFixture : public ManFixture {
protected:
    void SetUp() override {
        ManFixture::SetUp();
        Man.Peers().Clock = [this] { return Now; };
    }
    void Limit(size_t capacity, double burst, double perSecond) {
        TPeerAdmission::TLimits limits;
        limits.Capacity = capacity;
        limits.Burst = burst;
        limits.PerSecond = perSecond;
        Man.Peers().Admission() = TPeerAdmission(limits);
    }
    bool Known(const std::string& address) const { return Man.Users().count(address) == 1; }
    bool Listed(const std::string& address) const {
        return Man.UserList().FindByAddress(address) >= 0;
    }
    Strings KnownAddresses() const {
        Strings out;
        for (const auto& [address, user] : Man.Users())
            out.push_back(address);
        return out;
    }

    std::chrono::steady_clock::time_point Now = std::chrono::steady_clock::now();
};

} // namespace

// The issue's own scene: 70,000 forged announcements, then a real peer
// starts. It is asked back, answers, and is listed; the forgers are held to
// the pace and never fill the registry.
TEST_F(AdmissionFixture, ARealPeerAmongForgedOnesIsListedOnceItAnswersOurAsk) {
    const std::string hello = Discovery(true, "x", ManagerState::Idle);
    for (size_t i = 0; i < 70000; ++i)
        Receive(Forged(i), hello);
    EXPECT_LE(Man.Users().size(), TQVMan::MaxUsers);
    TakeSent();
    Receive("127.0.0.9", Discovery(false, "bob", ManagerState::Idle));
    const std::vector<Sent> asked = TakeSentTo();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].To, "127.0.0.9");
    EXPECT_TRUE(asked[0].Bytes.starts_with("WhoIsThere me"));
    Receive("127.0.0.9", Discovery(true, "bob", ManagerState::Idle));
    EXPECT_TRUE(Listed("127.0.0.9"));
}

// Strangers come in at once up to the burst, then at the pace; a pause
// fills the burst again, no further.
TEST_F(AdmissionFixture, StrangersEnterAtABoundedPace) {
    Man.Control = nullptr;
    Limit(1000, 3, 2);
    const std::string hello = Discovery(true, "x", ManagerState::Idle);
    size_t next = 0;
    auto announce = [&](int count) {
        const size_t before = Man.Users().size();
        for (int i = 0; i < count; ++i)
            Receive(Forged(next++), hello);
        return Man.Users().size() - before;
    };
    EXPECT_EQ(announce(5), 3u);
    Now += 500ms;
    EXPECT_EQ(announce(5), 1u);
    Now += 10s;
    EXPECT_EQ(announce(5), 3u);
    // A record that exists is no stranger: its announcements cost nothing.
    for (int i = 0; i < 5; ++i)
        Receive(Forged(0), hello);
    EXPECT_EQ(Man.Users().size(), 7u);
}

// A full registry makes room: the oldest record that never answered a
// refresh gives way to a stranger, with its row; once all have answered,
// only a stranger that answered our ask gets in, in place of the newest of
// them (the peers that were there first stay).
TEST_F(AdmissionFixture, AFullRegistryGivesWayOldestUnansweredFirst) {
    Limit(3, 100, 100);
    Hello("127.0.0.1", "a");
    Hello("127.0.0.2", "b");
    Hello("127.0.0.3", "c");
    Hello("127.0.0.4", "d");
    EXPECT_EQ(KnownAddresses(), (Strings{"127.0.0.2", "127.0.0.3", "127.0.0.4"}));
    EXPECT_FALSE(Listed("127.0.0.1"));
    EXPECT_EQ(Man.UserList().Count(), 3);

    Man.RefreshUserList();
    Hello("127.0.0.2", "b");
    Hello("127.0.0.4", "d");
    Hello("127.0.0.5", "e"); // c has not answered: it goes
    EXPECT_EQ(KnownAddresses(), (Strings{"127.0.0.2", "127.0.0.4", "127.0.0.5"}));
    Man.RefreshUserList();
    for (const char* a : {"127.0.0.2", "127.0.0.4", "127.0.0.5"})
        Hello(a, "again");
    TakeSent();

    Hello("127.0.0.6", "f"); // an answer we never asked for: kept out
    EXPECT_FALSE(Known("127.0.0.6"));
    EXPECT_TRUE(TakeSent().empty());
    Receive("127.0.0.6", Discovery(false, "f", ManagerState::Idle)); // announces itself
    EXPECT_FALSE(Known("127.0.0.6"));
    const std::vector<Sent> asked = TakeSentTo();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].To, "127.0.0.6");
    EXPECT_TRUE(asked[0].Bytes.starts_with("WhoIsThere "));
    Hello("127.0.0.6", "f"); // its answer: e, the last of them to come, gives way
    EXPECT_EQ(KnownAddresses(), (Strings{"127.0.0.2", "127.0.0.4", "127.0.0.6"}));
    EXPECT_TRUE(Listed("127.0.0.6"));
    EXPECT_FALSE(Listed("127.0.0.5"));
    // An answer comes once per ask, and not once the ask is old.
    Receive("127.0.0.7", Discovery(false, "g", ManagerState::Idle));
    Now += 6s;
    Hello("127.0.0.7", "g");
    EXPECT_FALSE(Known("127.0.0.7"));
}
