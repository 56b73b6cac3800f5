#pragma once
#include <string>
#include <vector>

// "Run on startup": an XDG autostart entry that starts the program with
// "/minimize" when the user logs in.
class TAutostartEntry {
public:
    // The entry's file under configHome (XDG_CONFIG_HOME, else ~/.config).
    explicit TAutostartEntry(std::string filePath) : Path(std::move(filePath)) {}
    static std::string DefaultPath();

    const std::string& FilePath() const { return Path; }
    bool Exists() const;
    // False when the entry could not be written completely; no half-written
    // entry is left behind.
    // options are the program's own options that the entry passes on
    // (see StartOptions).
    bool Create(const std::string& executable, const std::string& version,
                const std::vector<std::string>& options = {}) const;
    // Removing a missing entry is not an error.
    void Remove() const;

    static std::string Contents(const std::string& executable, const std::string& version,
                                const std::vector<std::string>& options = {});
    // The options of this run that a start at login must repeat, from the
    // command line (argv[0] first): every option but "/minimize", which the
    // entry adds itself, and --help; the folder of --appdir and the files
    // of the virtual card made absolute against cwd, since the login start
    // runs elsewhere.
    static std::vector<std::string> StartOptions(const std::vector<std::string>& arguments,
                                                 const std::string& cwd);
    // The desktop id of the installed entry, also the name of its icons in
    // the theme (QV_APP_ID of the install rules).
    static constexpr const char* AppId = "io.github.quorvane.Quorvane";
    // Quotes one argument of an Exec line so that no character of the path
    // can change the command the desktop runs.
    static std::string QuoteExecArgument(const std::string& argument);

private:
    std::string Path;
};
