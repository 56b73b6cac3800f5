#include "net/TReplyBudget.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

struct Clock {
    std::chrono::steady_clock::time_point Now{std::chrono::hours(1000)};
    TReplyBudget::TClock Fn() {
        return [this] { return Now; };
    }
};

} // namespace

// Within a second an address gets its first answers whatever their size,
// and beyond them no more bytes than it sent; a new second starts afresh.
TEST(ReplyBudget, FirstAnswersThenNoMoreBytesThanReceived) {
    Clock clock;
    TReplyBudget budget(clock.Fn());
    constexpr std::uint32_t V = 0x0A000002, W = 0x0A000003;
    constexpr std::size_t Free = TReplyBudget::FreeAnswers;
    // Messages, requests and calls of 7 bytes answered with 25.
    for (std::size_t i = 0; i < Free; ++i) {
        budget.Received(V, 7);
        EXPECT_TRUE(budget.TakeReply(V, 25)) << i;
    }
    struct Step {
        std::size_t received; // before the reply
        std::size_t reply;
        bool sent;
    } steps[] = {
        {7, 25, false},                              // 7 (Free + 1) received, 25 Free sent
        {25 * Free - 7 * (Free + 1) - 1, 25, false}, // one byte short of what went out
        {26, 25, true},                              // now as many received as sent
        {0, 1, false},
    };
    for (const auto& s : steps) {
        budget.Received(V, s.received);
        EXPECT_EQ(budget.TakeReply(V, s.reply), s.sent) << s.received << "/" << s.reply;
    }
    // Another address has an account of its own, also when never heard from.
    for (std::size_t i = 0; i < Free; ++i)
        EXPECT_TRUE(budget.TakeReply(W, 60));
    EXPECT_FALSE(budget.TakeReply(W, 1));
    clock.Now += 999ms;
    EXPECT_FALSE(budget.TakeReply(V, 1));
    clock.Now += 1ms;
    EXPECT_TRUE(budget.TakeReply(V, 25));
    EXPECT_TRUE(budget.TakeReply(W, 25));
}

// A flood of forged sources fills the table; the addresses beyond it get no
// answer until a second has passed and the old accounts are swept.
TEST(ReplyBudget, AFullTableTakesNoNewAddressUntilASecondHasPassed) {
    Clock clock;
    TReplyBudget budget(clock.Fn());
    for (std::uint32_t a = 0; a < TReplyBudget::MaxAddresses; ++a)
        ASSERT_TRUE(budget.TakeReply(0x0B000000 + a, 10));
    EXPECT_FALSE(budget.TakeReply(0x0C000000, 10));
    clock.Now += 1s;
    EXPECT_TRUE(budget.TakeReply(0x0C000000, 10));
    EXPECT_TRUE(budget.TakeReply(0x0B000000, 10));
}
