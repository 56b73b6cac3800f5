#pragma once
#include <string>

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
    bool Create(const std::string& executable, const std::string& version) const;
    // Removing a missing entry is not an error.
    void Remove() const;

    static std::string Contents(const std::string& executable, const std::string& version);
    // Quotes one argument of an Exec line so that no character of the path
    // can change the command the desktop runs.
    static std::string QuoteExecArgument(const std::string& argument);

private:
    std::string Path;
};
