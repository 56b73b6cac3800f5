/*
 * Checks the desktop entry that starts the program at login, and the choice of a mixer program.
 * The entry tests follow a file through creation, reading back and removal, and check apart from
 * the disk how start options are filtered, how the text is built and how an argument is quoted.
 * The mixer tests replace the search for installed programs with a set of names, so the result
 * does not depend on the machine.
 */
#include "comm/present/TMixerCommand.h"
#include "platform/TAutostartEntry.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(UiAutostart, CreateWritesMinimizeEntryAndRemoveDeletesIt) {
    // The process number keeps test runs going on at the same time out of each other's folder.
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("ui_autostart_" + std::to_string(getpid()));
    // Neither folder exists yet, so Create has to make both levels before it can write.
    const TAutostartEntry entry((folder / "autostart" / "Quorvane.desktop").string());
    EXPECT_FALSE(entry.Exists());
    ASSERT_TRUE(entry.Create("/opt/Quorvane/bin/Quorvane", "1.0.0"));
    EXPECT_TRUE(entry.Exists());
    std::ifstream in(entry.FilePath());
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("Exec=\"/opt/Quorvane/bin/Quorvane\" /minimize\n"),
              std::string::npos);
    // The working folder is the program's path without its last part.
    EXPECT_NE(text.str().find("Path=/opt/Quorvane/bin\n"), std::string::npos);
    EXPECT_NE(text.str().find("Comment=Quorvane 1.0.0\n"), std::string::npos);
    entry.Remove();
    EXPECT_FALSE(entry.Exists());
    entry.Remove(); // a missing entry is fine
    fs::remove_all(folder);
}

TEST(UiAutostart, EntryRepeatsTheStartOptionsAndShowsTheIcon) {
    // "--appdir" and "copies/one" are two arguments that come back as one, made absolute against
    // /home/u. The program name, /minimize and --help are dropped. An empty --virtual-in= stays
    // empty, since a folder put before it would turn silence into a path.
    const auto options = TAutostartEntry::StartOptions(
        {"/usr/bin/quorvane", "--appdir", "copies/one", "/minimize", "--virtual-out=heard.wav",
         "--virtual-in=", "--appdir=/abs/two", "--help", "--virtual-refuse-rate=44100"},
        "/home/u");
    EXPECT_EQ(options, (std::vector<std::string>{
                           "--appdir=/home/u/copies/one", "--virtual-out=/home/u/heard.wav",
                           "--virtual-in=", "--appdir=/abs/two", "--virtual-refuse-rate=44100"}));
    const std::string text =
        TAutostartEntry::Contents("/usr/bin/quorvane", "1.0.0", {"--appdir=/a b"});
    // An option with a space is quoted as a whole, name and value together, and /minimize comes
    // last.
    EXPECT_NE(text.find("Exec=\"/usr/bin/quorvane\" \"--appdir=/a b\" /minimize\n"),
              std::string::npos);
    EXPECT_NE(text.find(std::string("Icon=") + TAutostartEntry::AppId + "\n"), std::string::npos);
}

TEST(UiAutostart, CreateFailsCleanlyWhereNothingCanBeWritten) {
    // No one, root included, can make a folder below /proc.
    const TAutostartEntry entry("/proc/quorvane-autostart/Quorvane.desktop");
    EXPECT_FALSE(entry.Create("/usr/bin/Quorvane", "1.0.0"));
    EXPECT_FALSE(entry.Exists());
}

TEST(UiAutostart, ExecQuotingKeepsOddPathsLiteral) {
    EXPECT_EQ(TAutostartEntry::QuoteExecArgument("/a b/Q"), "\"/a b/Q\"");
    // The entry is unescaped twice, first as a string and then as a quoted argument. So $, the
    // backquote and the double quote each get two backslashes in the file.
    EXPECT_EQ(TAutostartEntry::QuoteExecArgument("/x$HOME`id`\"q"),
              "\"/x\\\\$HOME\\\\`id\\\\`\\\\\"q\"");
    // For the same reason one backslash becomes four. A percent sign is doubled because a single
    // one begins a field code.
    EXPECT_EQ(TAutostartEntry::QuoteExecArgument("/a\\b%f"), "\"/a\\\\\\\\b%%f\"");
    // The line break is dropped, as it would end the Exec line and let the rest be read as a key
    // of its own.
    EXPECT_EQ(TAutostartEntry::QuoteExecArgument("/a\nExec=evil"), "\"/aExec=evil\"");
}

TEST(UiMixerCommand, PrefersPavucontrolThenAlsamixerInATerminal) {
    auto with = [](std::set<std::string> installed) {
        // The lookup holds its own copy of the set and answers for those names only.
        return TMixerCommand::Choose(
            [installed](const std::string& p) { return installed.count(p) != 0; });
    };
    EXPECT_EQ(with({"pavucontrol", "alsamixer", "xterm"}),
              (std::vector<std::string>{"pavucontrol"}));
    EXPECT_EQ(with({"alsamixer", "xterm"}), (std::vector<std::string>{"xterm", "-e", "alsamixer"}));
    EXPECT_EQ(with({"alsamixer", "x-terminal-emulator", "xterm"}),
              (std::vector<std::string>{"x-terminal-emulator", "-e", "alsamixer"}));
    // alsamixer runs in a terminal, so without one there is no command to offer.
    EXPECT_TRUE(with({"alsamixer"}).empty());
    EXPECT_TRUE(with({}).empty());
    EXPECT_TRUE(TMixerCommand::InPath("sh"));
    EXPECT_FALSE(TMixerCommand::InPath("quorvane-no-such-program"));
}
