#include "comm/files/TKnownKeys.h"
#include "comm/files/TReceiveFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ReceiveFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qv-receive-XXXXXX";
        Top = mkdtemp(pattern);
        Folder = Top + "/in";
    }
    void TearDown() override { fs::remove_all(Top); }

    // Receives the bytes under the name, as a whole verified file would be.
    std::optional<std::string> Receive(const std::string& name, const std::string& bytes) {
        std::string error;
        auto p = TReceiveFolder(Folder).OpenPartial(name, "00000000000000ff", error);
        if (!p)
            return std::nullopt;
        EXPECT_EQ(write(p->Fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        return TReceiveFolder::Finish(*p, error);
    }
    std::string Read(const std::string& relative) {
        std::ifstream in(Folder + "/" + relative);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string Top, Folder;
};

} // namespace

TEST(ReceiveFolderNames, OnlyNamesThatStayInside) {
    struct Case {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"a.txt", true},
        {"Мои файлы/Отчёт за год.txt", true},
        {"with  two spaces", true},
        {"..hidden..", true},
        {".profile", true},
        {"", false},
        {"/etc/passwd", false},
        {"../up", false},
        {"a/../../up", false},
        {"a/..", false},
        {"./a", false},
        {"a//b", false},
        {"a/", false},
        {"a\\..\\b", false},
        {std::string("nul\0byte", 8), false},
        {"line\nbreak", false},
        {std::string(256, 'n'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TReceiveFolder::SafeName(c.name), c.safe) << c.name;
}

TEST(ReceiveFolderNames, NumberedKeepsTheExtension) {
    EXPECT_EQ(TReceiveFolder::Numbered("name.ext", 1), "name (1).ext");
    EXPECT_EQ(TReceiveFolder::Numbered("archive.tar.gz", 2), "archive.tar (2).gz");
    EXPECT_EQ(TReceiveFolder::Numbered("README", 3), "README (3)");
    EXPECT_EQ(TReceiveFolder::Numbered(".profile", 1), ".profile (1)");
}

TEST_F(ReceiveFolderTest, NeverOverwritesAndNamesTheNextFree) {
    EXPECT_EQ(Receive("sub/name.ext", "one"), "sub/name.ext");
    EXPECT_EQ(Receive("sub/name.ext", "two"), "sub/name (1).ext");
    EXPECT_EQ(Receive("sub/name.ext", "three"), "sub/name (2).ext");
    EXPECT_EQ(Read("sub/name.ext"), "one");
    EXPECT_EQ(Read("sub/name (1).ext"), "two");
    // No partial is left behind once a file has its name.
    for (const auto& e : fs::directory_iterator(Folder + "/sub"))
        EXPECT_FALSE(e.path().filename().string().starts_with(".qvpart-")) << e.path();
}

TEST_F(ReceiveFolderTest, LinksAndSpecialFilesAreNeverFollowedOrUsed) {
    fs::create_directories(Folder);
    fs::create_directories(Top + "/outside");
    fs::create_directory_symlink(Top + "/outside", Folder + "/link");
    EXPECT_EQ(Receive("link/x.txt", "x"), std::nullopt);
    // A FIFO or a link planted under the partial's own name is refused too.
    ASSERT_EQ(mkfifo((Folder + "/.qvpart-00000000000000ff").c_str(), 0600), 0);
    EXPECT_EQ(Receive("fifo.txt", "x"), std::nullopt);
    fs::remove(Folder + "/.qvpart-00000000000000ff");
    fs::create_symlink(Top + "/outside/target", Folder + "/.qvpart-00000000000000ff");
    EXPECT_EQ(Receive("linked.txt", "x"), std::nullopt);
    EXPECT_TRUE(fs::is_empty(Top + "/outside"));
}

TEST_F(ReceiveFolderTest, APartialIsFoundAgainAndCanBeDiscarded) {
    std::string error;
    TReceiveFolder folder(Folder);
    auto p = folder.OpenPartial("big.bin", "0123456789abcdef", error);
    ASSERT_TRUE(p) << error;
    ASSERT_EQ(write(p->Fd, "half", 4), 4);
    TReceiveFolder::Close(*p);
    auto again = folder.OpenPartial("big.bin", "0123456789abcdef", error);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Size, 4u);
    TReceiveFolder::Discard(*again);
    EXPECT_FALSE(fs::exists(Folder + "/.qvpart-0123456789abcdef"));
    EXPECT_FALSE(fs::exists(Folder + "/big.bin"));
}

TEST_F(ReceiveFolderTest, KnownKeysAreKeptPrivateAndReadBack) {
    fs::create_directories(Folder);
    const std::string path = Folder + "/KnownKeys.conf";
    {
        TKnownKeys keys(path);
        EXPECT_EQ(keys.Pinned("ann@box"), "");
        ASSERT_TRUE(keys.Pin("ann@box", std::string(64, 'a')));
        ASSERT_TRUE(keys.Pin("bob@pc", std::string(64, 'b')));
        ASSERT_TRUE(keys.Pin("ann@box", std::string(64, 'c')));
    }
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    TKnownKeys read(path);
    EXPECT_EQ(read.Pinned("ann@box"), std::string(64, 'c'));
    EXPECT_EQ(read.Pinned("bob@pc"), std::string(64, 'b'));
}
