/*
 * Pins down the wording of the message log and its behaviour when it cannot write. The static line
 * builders are first compared with literal text, then reused to build the expected content of a
 * file written through Open, the write calls and Close. Every time is passed in by the test,
 * except where the destructor ends a run.
 */
#include "settings/TMessageLog.h"
#include "tests/unit/settings/TestTempDir.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// tm_year counts from 1900 and tm_mon from zero. The weekday stays 0, as mktime is not called, and
// no expectation spells out the date text.
std::tm At(int h, int m, int s) {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 22;
    t.tm_hour = h;
    t.tm_min = m;
    t.tm_sec = s;
    return t;
}

TEST(MessageLog, LinesHaveTheirLayout) {
    EXPECT_EQ(TMessageLog::MessageLine(At(14, 3, 9), "Ann", "hello"), "[14:03:09] <Ann> hello\r\n");
    EXPECT_EQ(TMessageLog::AcknowledgementLine(At(14, 3, 12), "Ann", "192.168.1.7"),
              "[14:03:12] Receive message Ann (192.168.1.7)\r\n");
    // A lone LF becomes CRLF, while a CRLF already in the text is not doubled.
    EXPECT_EQ(TMessageLog::MessageLine(At(0, 0, 0), "B", "two\nlines\r\nkept"),
              "[00:00:00] <B> two\r\nlines\r\nkept\r\n");

    const std::string start = TMessageLog::StartLine(At(9, 5, 0));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(start.rfind("\r\n<<<< ", 0), 0u);
    EXPECT_NE(start.find(" [09:05:00] Quorvane started! >>>>\r\n"), std::string::npos);
    const std::string end = TMessageLog::EndLine(At(23, 59, 1));
    EXPECT_EQ(end.rfind("<<<< ", 0), 0u);
    EXPECT_NE(end.find(" [23:59:01] Quorvane closed. >>>>\r\n"), std::string::npos);
}

TEST(MessageLog, EachRunAppendsStartLinesAndEndLine) {
    TestTempDir dir;
    dir.Write("Logs/Messages.txt", "earlier run\r\n");
    {
        TMessageLog log;
        ASSERT_TRUE(log.Open(dir.File("Logs/Messages.txt"), At(10, 0, 0)));
        log.WriteMessage(At(14, 3, 9), "Ann", "hello");
        log.WriteAcknowledgement(At(14, 3, 12), "Ann", "192.168.1.7");
        log.Close(At(11, 0, 0));
        // Dropped because the log is closed: the next run's start line must directly follow this
        // run's end line.
        log.WriteMessage(At(14, 3, 9), "late", "dropped after close");
    }
    {
        TMessageLog log; // a run that logs nothing and ends by destruction
        ASSERT_TRUE(log.Open(dir.File("Logs/Messages.txt"), At(12, 0, 0)));
    }
    const std::string content = dir.Read("Logs/Messages.txt");
    const std::string expectedRun1 = TMessageLog::StartLine(At(10, 0, 0)) +
                                     "[14:03:09] <Ann> hello\r\n"
                                     "[14:03:12] Receive message Ann (192.168.1.7)\r\n" +
                                     TMessageLog::EndLine(At(11, 0, 0));
    EXPECT_EQ(
        content.rfind("earlier run\r\n" + expectedRun1 + TMessageLog::StartLine(At(12, 0, 0)), 0),
        0u);
    // The destructor takes no time, so its stamp cannot be predicted. The last 40 characters lie
    // within that end line, which keeps the first run's end line from matching.
    EXPECT_NE(content.find("Quorvane closed.", content.size() - 40), std::string::npos);
}

TEST(MessageLog, MissingFolderMeansNoLogAndNoError) {
    TestTempDir dir;
    TMessageLog log;
    // Open does not create the folder, and the calls below must then do nothing.
    EXPECT_FALSE(log.Open(dir.File("Logs/Messages.txt"), At(1, 2, 3)));
    EXPECT_FALSE(log.IsOpen());
    log.WriteMessage(At(1, 2, 3), "a", "b");
    log.Close(At(1, 2, 4));
    EXPECT_FALSE(dir.Exists("Logs"));
}

TEST(MessageLog, AFullDiskIsToldOncePerRunOfFailures) {
    // /dev/full fails every write with ENOSPC, as a full disk does.
    TMessageLog log;
    std::vector<std::string> told;
    // Set before Open, which already writes the start line.
    log.OnWriteError = [&told](const std::string& text) { told.push_back(text); };
    ASSERT_TRUE(log.Open("/dev/full", At(10, 0, 0)));
    log.WriteMessage(At(10, 0, 1), "bob", "hello");
    log.WriteAcknowledgement(At(10, 0, 2), "bob", "10.0.0.2");
    // told is destroyed before log, so the end line is written here, while the callback's target
    // still exists. Four lines were attempted, yet one report is expected.
    log.Close(At(10, 0, 3));
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("/dev/full"), std::string::npos);
    EXPECT_NE(told[0].find(std::strerror(ENOSPC)), std::string::npos);
}

} // namespace
