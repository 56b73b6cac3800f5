#include "comm/files/TTransferRate.h"

#include <gtest/gtest.h>

TEST(TransferRate, OverTheLastSecondsAndWhatIsLeft) {
    TTransferRate r;
    EXPECT_EQ(r.BytesPerSecond(), std::nullopt);
    r.Sample(0, 0);
    EXPECT_EQ(r.SecondsLeft(100), std::nullopt);
    r.Sample(1000, 1000);
    EXPECT_DOUBLE_EQ(*r.BytesPerSecond(), 1000.0);
    EXPECT_EQ(r.SecondsLeft(10000), 9u);
    // Far past the window only the recent readings count: a pause shows.
    for (uint64_t t = 2000; t <= 9000; t += 1000)
        r.Sample(t, 5000);
    EXPECT_DOUBLE_EQ(*r.BytesPerSecond(), 0.0);
    EXPECT_EQ(r.SecondsLeft(10000), std::nullopt);
    r.Sample(10000, 10000);
    EXPECT_EQ(r.SecondsLeft(10000), 0u);
    // A count that went back (a new try) starts afresh.
    r.Sample(11000, 10);
    EXPECT_EQ(r.BytesPerSecond(), std::nullopt);
}

TEST(TransferRate, ShortTexts) {
    struct Case {
        std::string got, expected;
    };
    const Case cases[] = {
        {TTransferRate::SizeText(0), "0 B"},
        {TTransferRate::SizeText(1023), "1023 B"},
        {TTransferRate::SizeText(1536), "1.5 KB"},
        {TTransferRate::SizeText(100ull << 20), "100 MB"},
        {TTransferRate::SizeText(2ull << 30), "2.0 GB"},
        {TTransferRate::RateText(1.5 * (1 << 20)), "1.5 MB/s"},
        {TTransferRate::TimeText(59), "59 s"},
        {TTransferRate::TimeText(200), "3 min 20 s"},
        {TTransferRate::TimeText(7260), "2 h 1 min"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}
