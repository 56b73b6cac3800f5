// The settings file and the messages log hold what the user wrote and was
// sent: a new one is the user's alone, whatever the umask, and one the user
// gave other modes keeps them.
#include "settings/TConfigFile.h"
#include "settings/TMessageLog.h"
#include "tests/unit/settings/TestTempDir.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
}

TEST(PrivateFileModes, NewFilesAreTheUsersAloneAndExistingOnesKeepTheirMode) {
    const mode_t oldMask = ::umask(022);
    const std::function<void(const std::string&)> writers[] = {
        [](const std::string& path) {
            TConfigFile file;
            file.SetString("View", "Language", "QV_en.lng");
            ASSERT_TRUE(file.Save(path));
        },
        [](const std::string& path) {
            TMessageLog log;
            ASSERT_TRUE(log.Open(path));
            log.Close();
        },
    };
    for (const auto& write : writers) {
        TestTempDir dir;
        write(dir.File("new"));
        EXPECT_EQ(ModeOf(dir.File("new")), 0600u);
        dir.Write("kept", "");
        ASSERT_EQ(::chmod(dir.File("kept").c_str(), 0644), 0);
        write(dir.File("kept"));
        EXPECT_EQ(ModeOf(dir.File("kept")), 0644u);
    }
    ::umask(oldMask);
}

} // namespace
