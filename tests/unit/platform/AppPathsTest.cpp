#include "platform/AppPaths.h"
#include "tests/unit/settings/TestTempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(AppPaths, ConvertsAndJoins) {
    EXPECT_EQ(AppPaths::ToNativeSeparators(".\\Sounds\\Entry.wav"), "./Sounds/Entry.wav");
    EXPECT_EQ(AppPaths::Join("/a", "b"), "/a/b");
    EXPECT_EQ(AppPaths::Join("/a/", "/b"), "/a/b");
    EXPECT_EQ(AppPaths::Join("", "b"), "b");
}

TEST(AppPaths, ExecutableDirIsTheFolderOfThisBinary) {
    const std::string dir = AppPaths::ExecutableDir();
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    EXPECT_NE(dir.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(dir + "/qv_platform_tests"));
}

TEST(AppPaths, AppDirDefaultsToExecutableDirUntilSet) {
    EXPECT_EQ(AppPaths::AppDir(), AppPaths::ExecutableDir());
    AppPaths::SetAppDir("/tmp/copy2\\");
    EXPECT_EQ(AppPaths::AppDir(), "/tmp/copy2");
    const std::string cwd = std::filesystem::current_path().string();
    AppPaths::SetAppDir(".\\copies\\two");
    EXPECT_EQ(AppPaths::AppDir(), AppPaths::Join(cwd, "copies/two"));
    AppPaths::SetAppDir("");
    EXPECT_EQ(AppPaths::AppDir(), AppPaths::ExecutableDir());
}

TEST(AppPaths, ResolvesStoredPathsAgainstTheAppFolder) {
    TestTempDir app, exe;
    app.Write("Sounds/Own.wav", "x");
    exe.Write("Sounds/Entry.wav", "x");
    exe.Write("Languages/QV_en.lng", "x");
    exe.Write("Logs/.keep", "");
    const std::string a = app.Path(), e = exe.Path();
    struct {
        const char* stored;
        std::string expected;
    } cases[] = {
        {".\\Sounds\\Own.wav", a + "/Sounds/Own.wav"},
        // The folder exists in the app folder, so the file is looked for
        // there even when it is missing, never mixed with the other folder.
        {".\\Sounds\\Entry.wav", a + "/Sounds/Entry.wav"},
        {".\\Languages\\QV_en.lng", e + "/Languages/QV_en.lng"},
        {"Languages\\QV_en.lng", e + "/Languages/QV_en.lng"},
        // Logs are written, so they never move to the executable's folder.
        {".\\Logs\\Messages.txt", a + "/Logs/Messages.txt"},
        {"Quorvane.conf", a + "/Quorvane.conf"},
        {"/var/x.wav", "/var/x.wav"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppPaths::Resolve(c.stored, a, e), c.expected) << c.stored;
}

TEST(AppPaths, ResourcePrefersAppFolderThenExecutableFolder) {
    TestTempDir app, exe;
    exe.Write("Smiles.conf", "x");
    EXPECT_EQ(AppPaths::Resource("Smiles.conf", app.Path(), exe.Path()), exe.File("Smiles.conf"));
    app.Write("Smiles.conf", "x");
    EXPECT_EQ(AppPaths::Resource("Smiles.conf", app.Path(), exe.Path()), app.File("Smiles.conf"));
    EXPECT_EQ(AppPaths::Resource("Missing", app.Path(), exe.Path()), app.File("Missing"));
}

} // namespace
