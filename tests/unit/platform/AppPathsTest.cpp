#include "platform/AppPaths.h"
#include "tests/unit/settings/TestTempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

TEST(AppPaths, ConvertsAndJoins) {
    EXPECT_EQ(AppPaths::ToNativeSeparators(".\\Sounds\\Entry.wav"), "./Sounds/Entry.wav");
    EXPECT_EQ(AppPaths::Join("/a", "b"), "/a/b");
    // Slashes on both sides of the seam collapse into one, and an empty folder adds none, so "b"
    // stays relative.
    EXPECT_EQ(AppPaths::Join("/a/", "/b"), "/a/b");
    EXPECT_EQ(AppPaths::Join("", "b"), "b");
}

TEST(AppPaths, ExecutableDirIsTheFolderOfThisBinary) {
    const std::string dir = AppPaths::ExecutableDir();
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    // No trailing slash, so callers can append "/name" as the next line does.
    EXPECT_NE(dir.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(dir + "/qv_platform_tests"));
}

TEST(AppPaths, AppDirDefaultsToExecutableDirUntilSet) {
    EXPECT_EQ(AppPaths::AppDir(), AppPaths::ExecutableDir());
    // The trailing backslash is treated as a separator and removed like a slash.
    AppPaths::SetAppDir("/tmp/copy2\\");
    EXPECT_EQ(AppPaths::AppDir(), "/tmp/copy2");
    const std::string cwd = std::filesystem::current_path().string();
    AppPaths::SetAppDir(".\\copies\\two");
    // A relative folder is made absolute against the current directory, and its leading ".\"
    // disappears.
    EXPECT_EQ(AppPaths::AppDir(), AppPaths::Join(cwd, "copies/two"));
    // An empty folder restores the default, which later tests rely on.
    AppPaths::SetAppDir("");
    EXPECT_EQ(AppPaths::AppDir(), AppPaths::ExecutableDir());
}

TEST(AppPaths, ResolvesStoredPathsAgainstTheAppFolder) {
    TestTempDir app, exe;
    app.Write("Sounds/Own.wav", "x");
    exe.Write("Sounds/Entry.wav", "x");
    exe.Write("Languages/QV_en.lng", "x");
    // Creates a Logs folder beside the program, so the Logs case below shows that even an existing
    // folder there does not attract the path.
    exe.Write("Logs/.keep", "");
    const std::string a = app.Path(), e = exe.Path();
    // The app folder wins if it has the file, then the executable's folder. A file found in
    // neither, such as Missing.wav, resolves to the app folder. Absolute and empty paths come back
    // unchanged.
    struct {
        const char* stored;
        std::string expected;
    } cases[] = {
        {".\\Sounds\\Own.wav", a + "/Sounds/Own.wav"},
        // File by file: a folder of the user's own with one recorded sound
        // still leaves the shipped others audible.
        {".\\Sounds\\Entry.wav", e + "/Sounds/Entry.wav"},
        {".\\Sounds\\Missing.wav", a + "/Sounds/Missing.wav"},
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

TEST(AppPaths, ResolvesAgainstEachUserFolderThenTheSharedData) {
    TestTempDir config, data, shared;
    config.Write("Sounds/Entry.wav", "x");
    data.Write("Sounds/Autoresponder.wav", "x");
    shared.Write("Sounds/Autoresponder.wav", "x");
    shared.Write("Sounds/Exit.wav", "x");
    // The order is the priority: config is searched before data, and both before shared.
    const std::vector<std::string> user{config.Path(), data.Path()};
    EXPECT_EQ(AppPaths::Resolve(".\\Sounds\\Entry.wav", user, shared.Path()),
              config.File("Sounds/Entry.wav"));
    // The file exists in data and in shared, and the user's copy must win.
    EXPECT_EQ(AppPaths::Resolve(".\\Sounds\\Autoresponder.wav", user, shared.Path()),
              data.File("Sounds/Autoresponder.wav"));
    EXPECT_EQ(AppPaths::Resolve(".\\Sounds\\Exit.wav", user, shared.Path()),
              shared.File("Sounds/Exit.wav"));
    // With no such file anywhere, the first user folder is the place where it would be created.
    EXPECT_EQ(AppPaths::Resolve(".\\Logs\\Messages.txt", user, shared.Path()),
              config.File("Logs/Messages.txt"));
}

TEST(AppPaths, ABuildFolderIsAPortableCopy) {
    // The test binaries live in a writable build folder beside bin/.
    EXPECT_FALSE(AppPaths::Installed());
    // Without an installation, user data lives in the app folder itself, so the write path below
    // starts there too.
    EXPECT_EQ(AppPaths::UserDataDir(), AppPaths::AppDir());
    EXPECT_EQ(AppPaths::WritePath(".\\Sounds\\Autoresponder.wav"),
              AppPaths::AppDir() + "/Sounds/Autoresponder.wav");
    EXPECT_TRUE(AppPaths::PrepareUserFolders());
}

TEST(AppPaths, EitherInstalledProgramFindsTheSharedDataAndKeepsNoSettingsBesideItself) {
    // A moved install tree, writable by whoever runs the test (as root's
    // is): the layout decides, not whether the folder can be written.
    TestTempDir prefix, portable;
    prefix.Write("bin/.keep", "");
    prefix.Write("libexec/quorvane/.keep", "");
    prefix.Write("share/quorvane/Languages/QV_en.lng", "x");
    portable.Write("Languages/QV_en.lng", "x");
    const std::string shared = prefix.File("share/quorvane");
    struct {
        std::string programDir;
        bool installed;
        std::string dataDir;
    } cases[] = {
        {prefix.File("bin"), true, shared},
        {prefix.File("libexec/quorvane"), true, shared},
        {portable.Path(), false, portable.Path()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppPaths::InstalledAt(c.programDir), c.installed) << c.programDir;
        EXPECT_EQ(AppPaths::DataDirFor(c.programDir), c.dataDir) << c.programDir;
    }
}

TEST(AppPaths, ARecordingGoesIntoTheAppFolderNeverBesideTheProgram) {
    TestTempDir app;
    AppPaths::SetAppDir(app.Path());
    // PrepareWrite also creates the missing parent folder: app starts without Sounds, and the
    // check below finds it.
    const std::string path = AppPaths::PrepareWrite(".\\Sounds\\Autoresponder.wav");
    EXPECT_EQ(path, app.File("Sounds/Autoresponder.wav"));
    EXPECT_TRUE(std::filesystem::is_directory(app.File("Sounds")));
    EXPECT_EQ(AppPaths::PrepareWrite("/abs/x.wav"), "/abs/x.wav");
    AppPaths::SetAppDir("");
}

TEST(AppPaths, XdgFoldersFollowTheVariablesOrHome) {
    setenv("HOME", "/home/u", 1);
    setenv("XDG_CONFIG_HOME", "/x/config/", 1);
    // The XDG rules require absolute paths, so a relative value is ignored and the default under
    // HOME applies. The trailing slash of the config value is trimmed.
    setenv("XDG_DATA_HOME", "relative", 1);
    EXPECT_EQ(AppPaths::ConfigHome(), "/x/config");
    EXPECT_EQ(AppPaths::DataHome(), "/home/u/.local/share");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(AppPaths::ConfigHome(), "/home/u/.config");
}

TEST(AppPaths, ResourcePrefersAppFolderThenExecutableFolder) {
    TestTempDir app, exe;
    exe.Write("Smiles.conf", "x");
    EXPECT_EQ(AppPaths::Resource("Smiles.conf", app.Path(), exe.Path()), exe.File("Smiles.conf"));
    // The same lookup now gives the app folder's copy, so an earlier answer must not be
    // remembered.
    app.Write("Smiles.conf", "x");
    EXPECT_EQ(AppPaths::Resource("Smiles.conf", app.Path(), exe.Path()), app.File("Smiles.conf"));
    EXPECT_EQ(AppPaths::Resource("Missing", app.Path(), exe.Path()), app.File("Missing"));
}

} // namespace
