/*
 * Checks the settings file class from parsing bytes to replacing a file on disk. Content enters
 * through FromBytes, Load or the constructor, is looked up by section and key, and leaves through
 * ToBytes or Save in one sorted form with CR LF line ends. The reading tests work in memory; the
 * saving tests use a temporary folder and provoke failures with permissions, links, size limits
 * and a full disk. Their common demand is that a failed Save leaves the old file as it was and no
 * temporary file beside it. Backups and leftovers of dead processes come last.
 */
#include "settings/TConfigFile.h"
#include "tests/common/TFilePermissionGuard.h"
#include "tests/unit/settings/TestTempDir.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// One lookup in one small file. The name also becomes part of the test's name, so it must be
// unique and made of letters and digits.
struct ReadCase {
    const char* name;
    std::string content;
    std::string section, key;
    std::string expected; // "<default>" when the lookup must miss
};

// GoogleTest finds this by its name and signature and uses it to show the parameter; without it a
// failure would print the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ConfigRead, LooksUpAsTheReadingRulesSay) {
    const auto& c = GetParam();
    const TConfigFile file = TConfigFile::FromBytes(c.content);
    // The odd default makes a miss differ from an empty value: "k=" must give "" and not
    // "<default>".
    EXPECT_EQ(file.GetString(c.section, c.key, "<default>"), c.expected);
}

using namespace std::string_literals;

// The least obvious rule concerns repeated sections. In [A] k=1, [B] m=2, [A] n=3 the second [A]
// block replaces the first, so k is gone and n is 3. If the two [A] headers follow each other with
// no other section between, the blocks join and k stays. Blanks are never trimmed, so "Key " and
// "Key" are different keys. A header without a closing bracket is skipped and the section before
// it goes on, while an empty header ends it.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigRead,
    ::testing::Values(
        ReadCase{"BlanksBelongToKeyAndValue", "[S]\nKey = Value\n", "S", "Key ", " Value"},
        ReadCase{"TrimmedKeyMisses", "[S]\nKey = Value\n", "S", "Key", "<default>"},
        ReadCase{"FirstEqualsSplits", "[S]\na=b=c\n", "S", "a", "b=c"},
        ReadCase{"CommentAtColumnZero", "[S]\n#x=1\n", "S", "#x", "<default>"},
        ReadCase{"BlankBeforeHashIsAKey", "[S]\n #x=1\n", "S", " #x", "1"},
        ReadCase{"SemicolonIsAKey", "[S]\n;x=1\n", "S", ";x", "1"},
        ReadCase{"LastBracketEndsName", "[A]]\nk=1\n", "A]", "k", "1"},
        ReadCase{"TextAfterHeaderIgnored", "[A] note\nk=1\n", "A", "k", "1"},
        ReadCase{"HeaderWithoutBracketIgnored", "[B]\n[A\nk=1\n", "B", "k", "1"},
        ReadCase{"HeaderWithoutBracketOpensNothing", "[B]\n[A\nk=1\n", "A", "k", "<default>"},
        ReadCase{"BracketLineIsNoKey", "[B]\n[k=1\n", "B", "[k", "<default>"},
        ReadCase{"RepeatedBlockReplaces", "[A]\nk=1\n[B]\nm=2\n[A]\nn=3\n", "A", "k", "<default>"},
        ReadCase{"RepeatedBlockKeepsLast", "[A]\nk=1\n[B]\nm=2\n[A]\nn=3\n", "A", "n", "3"},
        ReadCase{"OtherSectionBetweenKept", "[A]\nk=1\n[B]\nm=2\n[A]\nn=3\n", "B", "m", "2"},
        ReadCase{"SameHeaderTwiceJoins", "[A]\nk=1\n[A]\nn=3\n", "A", "k", "1"},
        ReadCase{"RepeatedKeyKeepsLast", "[A]\nk=1\nk=2\n", "A", "k", "2"},
        ReadCase{"LinesBeforeHeaderIgnored", "k=1\n[A]\n", "A", "k", "<default>"},
        ReadCase{"EmptyHeaderEndsSection", "[A]\n[]\nk=1\n", "A", "k", "<default>"},
        ReadCase{"EmptyHeaderMakesNoSection", "[A]\n[]\nk=1\n", "", "k", "<default>"},
        ReadCase{"EmptyKeyAllowed", "[A]\n=v\n", "A", "", "v"},
        ReadCase{"EmptyValueIsAValue", "[A]\nk=\n", "A", "k", ""},
        ReadCase{"LineWithoutEqualsSkipped", "[A]\nkv\nk=1\n", "A", "kv", "<default>"},
        ReadCase{"CrLfReadsLikeLf", "[A]\r\nk=1\r\n", "A", "k", "1"},
        ReadCase{"CrInsideLineDropped", "[A]\nk=a\rb\n", "A", "k", "ab"},
        ReadCase{"LastLineWithoutLf", "[A]\nk=1", "A", "k", "1"},
        ReadCase{"CtrlZEndsContent", "[A]\nk=1\n\x1an=2\n", "A", "n", "<default>"},
        ReadCase{"CtrlZKeepsWhatCameBefore", "[A]\nk=1\n\x1an=2\n", "A", "k", "1"},
        ReadCase{"NulEndsContent", "[A]\nk=1\n\0n=2\n"s, "A", "n", "<default>"},
        ReadCase{"SectionNamesAreCaseSensitive", "[Network]\nk=1\n", "network", "k", "<default>"},
        ReadCase{"KeysAreCaseSensitive", "[A]\nKey=1\n", "A", "key", "<default>"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConfigFile, IntegerAndBooleanConversions) {
    const TConfigFile file = TConfigFile::FromBytes("[N]\n"
                                                    "abc=abc\nempty=\nspaced= 7\nneg=-3\n"
                                                    "tail=12abc\nplus=+5\nhuge=99999999999\n"
                                                    "tiny=-99999999999\n"
                                                    "[B]\nlower=true\nmixed=True\none=1\n"
                                                    "no=FALSE\nyes=TRUE\nempty=\n");
    // The default of 42 is used for a missing key and for an empty value. Text that is no number
    // gives 0 instead, digits before other text count ("12abc" is 12), and numbers out of range
    // stop at the limits of 32 bits.
    struct {
        const char* key;
        std::int32_t expected;
    } ints[] = {{"abc", 0},  {"empty", 42},   {"spaced", 7},       {"neg", -3},        {"tail", 12},
                {"plus", 5}, {"missing", 42}, {"huge", INT32_MAX}, {"tiny", INT32_MIN}};
    for (const auto& c : ints)
        EXPECT_EQ(file.GetInteger("N", c.key, 42), c.expected) << c.key;

    // Only the exact text TRUE is true; "true", "True" and "1" are false even when the default is
    // true. The default applies to missing and empty values, which is why "empty" is tried with
    // both.
    struct {
        const char* key;
        bool defaultValue, expected;
    } bools[] = {{"lower", true, false},  {"mixed", true, false}, {"one", true, false},
                 {"no", true, false},     {"yes", false, true},   {"empty", true, true},
                 {"empty", false, false}, {"missing", true, true}};
    for (const auto& c : bools)
        EXPECT_EQ(file.GetBoolean("B", c.key, c.defaultValue), c.expected) << c.key;
}

TEST(ConfigFile, SettersStoreTextThatReadsBack) {
    TConfigFile file;
    EXPECT_TRUE(file.SetInteger("S", "i", -17));
    EXPECT_TRUE(file.SetBoolean("S", "t", true));
    EXPECT_TRUE(file.SetBoolean("S", "f", false));
    EXPECT_TRUE(file.SetString("S", "s", "x"));
    // Storing under an existing key replaces its value.
    EXPECT_TRUE(file.SetString("S", "s", "y"));
    EXPECT_EQ(file.GetString("S", "i", ""), "-17");
    EXPECT_EQ(file.GetString("S", "t", ""), "TRUE");
    EXPECT_EQ(file.GetString("S", "f", ""), "FALSE");
    EXPECT_EQ(file.GetString("S", "s", ""), "y");
}

TEST(ConfigFile, LookupsCreateNothing) {
    const TConfigFile file = TConfigFile::FromBytes("[A]\n");
    EXPECT_TRUE(file.HasSection("A"));
    EXPECT_EQ(file.GetString("B", "k", "d"), "d");
    EXPECT_FALSE(file.HasSection("B"));
    // A section without keys is still written: its header, then the blank line that ends a
    // section.
    EXPECT_EQ(file.ToBytes(), "[A]\r\n\r\n");
}

TEST(ConfigFile, WritesCanonicalSortedFormWithoutComments) {
    // Comments and the order of the input are lost by design of the format: a file that is read
    // and saved comes back sorted by section and by key.
    const TConfigFile file = TConfigFile::FromBytes("# top comment\n"
                                                    "[View]\nLanguage=QV_en.lng\n\n"
                                                    "[Logs]\n# note\nEnableMessages=TRUE\n"
                                                    "B=2\nA=1\n[Empty]\n"
                                                    "[a]\nx=1\n");
    // Byte order: upper case before lower case.
    EXPECT_EQ(file.ToBytes(), "[Empty]\r\n\r\n"
                              "[Logs]\r\nA=1\r\nB=2\r\nEnableMessages=TRUE\r\n\r\n"
                              "[View]\r\nLanguage=QV_en.lng\r\n\r\n"
                              "[a]\r\nx=1\r\n\r\n");
}

TEST(ConfigFile, OrdersHighBytesAfterAscii) {
    TConfigFile file;
    // As a signed char 0xC0 is negative and would sort before "Z"; the order must treat bytes as
    // unsigned.
    file.SetString("\xC0", "k", "1"); // a Cyrillic letter in Windows-1251
    file.SetString("Z", "k", "1");
    EXPECT_EQ(file.ToBytes().substr(0, 4), "[Z]\r");
}

class ConfigSave : public ::testing::Test {
protected:
    TestTempDir dir;
};

TEST_F(ConfigSave, RoundTripsThroughDisk) {
    TConfigFile file;
    // A blank at the end of the key, one at the start of the value, an equals sign inside the
    // value and an empty key must all survive the way to disk and back.
    file.SetString("Net", "Key ", " Value=x");
    file.SetString("Net", "", "empty key");
    ASSERT_TRUE(file.Save(dir.File("a.conf")));
    EXPECT_EQ(dir.Read("a.conf"), "[Net]\r\n=empty key\r\nKey = Value=x\r\n\r\n");
    const TConfigFile again(dir.File("a.conf"));
    EXPECT_EQ(again.GetString("Net", "Key ", ""), " Value=x");
    EXPECT_EQ(again.ToBytes(), file.ToBytes());
}

TEST_F(ConfigSave, MissingOrUnreadableFileGivesEmptyTable) {
    // The constructor cannot report failure and gives an empty table. Load can tell the cases
    // apart: it fails for a missing file or a fifo but succeeds for an empty file.
    EXPECT_EQ(TConfigFile(dir.File("none.conf")).ToBytes(), "");
    EXPECT_EQ(TConfigFile(dir.Path()).ToBytes(), ""); // a folder
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(TConfigFile::Load(dir.File("fifo"))); // must not wait for a writer
    EXPECT_FALSE(TConfigFile::Load(dir.File("none.conf")));
    dir.Write("empty.conf", "");
    EXPECT_TRUE(TConfigFile::Load(dir.File("empty.conf")));
}

TEST_F(ConfigSave, MissingFolderFailsAndLeavesNoFile) {
    TConfigFile file;
    file.SetString("A", "k", "v");
    // Save does not create missing folders on the way to the file.
    EXPECT_FALSE(file.Save(dir.File("no/such/x.conf")));
    EXPECT_FALSE(dir.Exists("no"));
}

TEST_F(ConfigSave, ReplacesOldContentAndLeavesNoTemporaryFile) {
    // Much longer than the new content, so any rest of the old bytes would show.
    dir.Write("x.conf", std::string(10000, 'z'));
    TConfigFile file;
    file.SetString("A", "k", "v");
    ASSERT_TRUE(file.Save(dir.File("x.conf")));
    EXPECT_EQ(dir.Read("x.conf"), "[A]\r\nk=v\r\n\r\n");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    // The one entry is x.conf itself.
    EXPECT_EQ(entries, 1u);
}

TEST_F(ConfigSave, KeepsPermissionsOwnerAndGroupOfReplacedFile) {
    dir.Write("x.conf", "old");
    ::chmod(dir.File("x.conf").c_str(), 0640);
    // Only root may give a file away; others keep at least their own group.
    const bool root = ::geteuid() == 0;
    // The numbers need not belong to existing accounts. They differ from the IDs of the test
    // process, so a new file that merely got the process's own IDs would be noticed.
    if (root)
        ASSERT_EQ(::chown(dir.File("x.conf").c_str(), 4242, 4343), 0);
    // The owner is read back instead of assumed, because without root it is whoever runs the test.
    struct stat before {};
    ASSERT_EQ(::stat(dir.File("x.conf").c_str(), &before), 0);
    ASSERT_TRUE(TConfigFile().Save(dir.File("x.conf")));
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("x.conf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(st.st_uid, before.st_uid);
    EXPECT_EQ(st.st_gid, before.st_gid);
}

TEST_F(ConfigSave, WritesThroughASymbolicLink) {
    dir.Write("real/x.conf", "old");
    // Replacing the link itself by a new file would leave the real file old, so both the link and
    // its target are checked afterwards.
    std::filesystem::create_symlink(dir.File("real/x.conf"), dir.File("link.conf"));
    TConfigFile file;
    file.SetString("A", "k", "v");
    ASSERT_TRUE(file.Save(dir.File("link.conf")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("link.conf")));
    EXPECT_EQ(dir.Read("real/x.conf"), "[A]\r\nk=v\r\n\r\n");
}

TEST_F(ConfigSave, ReadOnlyFolderFailsAndKeepsOldFile) {
    // Root may write into folders without write permission, so the test gives up that power for
    // its duration and is skipped where this has no effect.
    TFilePermissionGuard asUser;
    if (!asUser.Effective())
        GTEST_SKIP() << "cannot give up the root override of folder permissions";
    dir.Write("ro/x.conf", "[Old]\r\nk=1\r\n\r\n");
    ::chmod(dir.File("ro").c_str(), 0555);
    TConfigFile file;
    file.SetString("New", "k", "2");
    // The file itself is writable; it is the folder that forbids new entries, and so a
    // replacement.
    EXPECT_FALSE(file.Save(dir.File("ro/x.conf")));
    EXPECT_EQ(dir.Read("ro/x.conf"), "[Old]\r\nk=1\r\n\r\n");
}

TEST_F(ConfigSave, WriteCutShortKeepsOldFileAndReportsFailure) {
    // A file size limit makes the write fail half way, as a full disk would.
    dir.Write("x.conf", "[Old]\r\nk=1\r\n\r\n");
    TConfigFile file;
    // Far above the limit of 4096 bytes set below, so the write cannot complete.
    file.SetString("New", "k", std::string(100000, 'v'));

    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when the limit is passed. Ignored, it lets the write
    // fail with an error that Save can handle.
    auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without root.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked later, because the limit holds for the whole process and
    // would also hit a test report written to a file.
    const bool saved = file.Save(dir.File("x.conf"));
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(dir.Read("x.conf"), "[Old]\r\nk=1\r\n\r\n");
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST_F(ConfigSave, RefusesReadOnlyFilesFoldersAndLinksThatLeadNowhere) {
    dir.Write("ro.conf", "[Old]\r\n");
    ::chmod(dir.File("ro.conf").c_str(), 0444); // read-only for root too
    std::filesystem::create_symlink(dir.File("missing/x.conf"), dir.File("dangling.conf"));
    // A link to itself, which the system reports as ELOOP when it is followed.
    std::filesystem::create_symlink(dir.File("loop.conf"), dir.File("loop.conf"));
    std::filesystem::create_directory(dir.File("folder.conf"));
    // Each refusal must hand back its own error number, so the caller can tell the user what is
    // wrong.
    const struct {
        const char* name;
        int error;
    } cases[] = {{"ro.conf", EACCES},
                 {"dangling.conf", ENOENT},
                 {"loop.conf", ELOOP},
                 {"folder.conf", EISDIR}};
    TConfigFile file;
    file.SetString("New", "k", "v");
    for (const auto& c : cases) {
        // Reset for each case, so that an error left from the case before cannot pass for this
        // one.
        int error = 0;
        EXPECT_FALSE(file.Save(dir.File(c.name), &error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    EXPECT_EQ(dir.Read("ro.conf"), "[Old]\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(dir.File("ro.conf").c_str(), &st), 0);
    // The mode must not have been loosened in the attempt to write.
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("dangling.conf")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("loop.conf")));
    EXPECT_FALSE(dir.Exists("missing"));
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    // The four are the names from the table; the target folder of the dangling link was not
    // created.
    EXPECT_EQ(entries, 4u); // no temporary left behind
}

TEST_F(ConfigSave, FullDiskIsReportedAndKeepsTheOldFile) {
    // A real full file system: a small tmpfs in a mount namespace of this
    // test process alone.
    if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "needs root for a private tmpfs";
    // Created on the ordinary disk and then covered by the mount, so paths below it lead to the
    // small file system from then on.
    const std::string disk = dir.File("disk");
    std::filesystem::create_directory(disk);
    ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k"), 0);
    {
        // The stream is a temporary and closes at the end of this statement, so the old content is
        // stored before the filler takes the remaining space.
        std::ofstream(disk + "/x.conf", std::ios::binary) << "[Old]\r\nk=1\r\n";
        std::ofstream filler(disk + "/filler", std::ios::binary);
        const std::string block(4096, 'f');
        // 64 blocks of 4096 bytes are 256 KiB, four times the size of the disk. The loop ends
        // early at the first failed write, and flushing after each block makes that failure show
        // at once.
        for (int i = 0; i < 64 && filler; ++i)
            filler.write(block.data(), block.size()).flush();
    }
    TConfigFile file;
    file.SetString("New", "k", std::string(20000, 'v'));
    int error = 0;
    EXPECT_FALSE(file.Save(disk + "/x.conf", &error));
    EXPECT_EQ(error, ENOSPC);
    // Has to be read before the unmount below, which takes the file away with the disk.
    std::ifstream in(disk + "/x.conf", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "[Old]\r\nk=1\r\n");
    ::umount2(disk.c_str(), MNT_DETACH);
}

TEST_F(ConfigSave, KnowsAFileThatWasNotReadToItsEnd) {
    // An end mark, Ctrl-Z or a zero byte, stops the reading. The file counts as read to its end if
    // nothing but padding follows the mark. Explicit lengths keep the zeros in the strings: 5
    // bytes of header and 3 zeros make 8. The UTF-16 text stops after its first byte, so nearly
    // all of it would be lost on saving.
    const struct {
        std::string bytes;
        bool complete;
    } cases[] = {
        {"[A]\r\nk=v\r\n", true},
        {"[A]\r\nk=v\r\n\x1a", true},            // the old end-of-file mark
        {std::string("[A]\r\n\0\0\0", 8), true}, // padding loses nothing
        {std::string("[A]\r\n\0[B]\r\n", 11), false},
        {"[A]\r\n\x1a[B]\r\nk=1\r\n", false},
        {std::string("[\0A\0]\0", 6), false}, // UTF-16
    };
    for (const auto& c : cases)
        EXPECT_EQ(TConfigFile::FromBytes(c.bytes).ReadToEnd(), c.complete) << c.bytes;
}

TEST_F(ConfigSave, BackupIsMadeOnceAndNeverOverwritten) {
    dir.Write("x.conf", "first");
    EXPECT_TRUE(TConfigFile::KeepBackup(dir.File("x.conf")));
    dir.Write("x.conf", "second");
    // Reports success although nothing is copied: a backup that already exists is enough, and the
    // first content is the one worth keeping.
    EXPECT_TRUE(TConfigFile::KeepBackup(dir.File("x.conf")));
    EXPECT_EQ(dir.Read("x.conf.bak"), "first");
    EXPECT_FALSE(TConfigFile::KeepBackup(dir.File("none.conf")));
    EXPECT_FALSE(dir.Exists("none.conf.bak"));
}

TEST_F(ConfigSave, StaleTemporariesOfDeadProcessesGo) {
    // A child that ends at once supplies a process number that was real and is now free.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    int status = 0;
    // Waiting is what frees the number; until then the ended child remains as a zombie and still
    // counts as a process.
    ASSERT_EQ(::waitpid(child, &status, 0), child); // its pid now names no process
    const std::string dead = "x.conf.tmp-" + std::to_string(child) + "-0";
    // Carries the number of the running test, so it stands for a save still in progress and must
    // stay.
    const std::string mine = "x.conf.tmp-" + std::to_string(::getpid()) + "-3";
    // Process 1 is alive on a running system, and the other names do not have the full form of
    // number, dash, counter. A name that cannot be tied to a dead process is left alone.
    const char* others[] = {"x.conf.tmp-1-0", "x.conf.tmp-abc", "x.conf.tmp-", "y.conf.tmp-"};
    dir.Write(dead, "half");
    dir.Write(mine, "half");
    for (const char* o : others)
        dir.Write(o, "");
    // The process is dead, but the file belongs to y.conf, and the cleanup is asked for x.conf
    // only.
    dir.Write("y.conf.tmp-" + std::to_string(child) + "-0", "another file's");
    TConfigFile::RemoveStaleTemporaries(dir.File("x.conf"));
    EXPECT_FALSE(dir.Exists(dead));
    EXPECT_TRUE(dir.Exists(mine));
    for (const char* o : others)
        EXPECT_TRUE(dir.Exists(o)) << o;
    EXPECT_TRUE(dir.Exists("y.conf.tmp-" + std::to_string(child) + "-0"));
}

} // namespace
