#include "platform/TRegularFile.h"
#include "platform/audio/TPcmClip.h"
#include "tests/unit/settings/TestTempDir.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using R = TRegularFile::TResult;

// Every kind of name a settings file or a user can give a reader.
class FileKinds : public ::testing::Test {
protected:
    FileKinds() {
        dir.Write("file", "RIFF");
        dir.Write("folder/inside", "");
        ::mkfifo(dir.File("fifo").c_str(), 0600);
    }
    TestTempDir dir;
};

TEST_F(FileKinds, OnlyRegularFilesAreRead) {
    const struct {
        std::string path;
        R result;
    } cases[] = {
        {dir.File("file"), R::Ok},
        {dir.File("missing"), R::Missing},
        {dir.File("file/below"), R::Missing},
        {dir.File("folder"), R::NotAFile},
        {dir.File("fifo"), R::NotAFile}, // must not wait for a writer
        {"/dev/null", R::NotAFile},
        {"/proc/self/mem", R::Unreadable}, // a regular file whose read fails, also for root
    };
    for (const auto& c : cases) {
        std::string bytes = "old";
        EXPECT_EQ(TRegularFile::ReadAll(c.path, bytes), c.result) << c.path;
        EXPECT_EQ(bytes, c.result == R::Ok ? "RIFF" : "") << c.path;
    }
    std::string bytes;
    EXPECT_EQ(TRegularFile::ReadAll(dir.File("file"), bytes, 3), R::Unreadable);
    int fd = -1;
    EXPECT_EQ(TRegularFile::OpenForReading(dir.File("folder"), fd), R::NotAFile);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(fd, -1);
}

TEST_F(FileKinds, SoundClipsOfFoldersAndFifosAreRefused) {
    // An event sound or a virtual card file under such a name once threw
    // from the sound thread and ended the program.
    for (const char* name : {"folder", "fifo", "missing", "file"}) {
        TPcmClip clip;
        EXPECT_FALSE(clip.Load(dir.File(name))) << name;
    }
}

} // namespace
