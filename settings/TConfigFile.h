#pragma once
// Reader and writer of the sectioned text files: the settings, the emoticon
// table, the language files and the window-state store. The whole file is
// loaded at construction; every query and change works on the copy in
// memory until Save writes it out in the canonical form (sections and keys
// in ascending byte order, CR LF line ends, an empty line after each
// section).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class TConfigFile {
public:
    using ConfigFileSection = std::map<std::string, std::string>;
    using ConfigFile = std::map<std::string, ConfigFileSection>;

    TConfigFile() = default;
    // A missing or unreadable file gives an empty table; nothing is reported.
    explicit TConfigFile(const std::string& fileName);
    // The same, but tells a missing or unreadable file apart from an empty
    // one, for owners that must not overwrite what they could not read.
    static std::optional<TConfigFile> Load(const std::string& fileName);

    // Parses file content as it was read from disk (CR bytes, Ctrl-Z and NUL
    // are handled here).
    static TConfigFile FromBytes(std::string_view content);

    // False when reading stopped at a NUL or Ctrl-Z with more text behind it
    // (a damaged file, or one saved as UTF-16): saving would lose that text.
    bool ReadToEnd() const { return ReadToEnd_; }

    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue) const;
    std::int32_t GetInteger(const std::string& section, const std::string& key,
                            std::int32_t defaultValue) const;
    bool GetBoolean(const std::string& section, const std::string& key, bool defaultValue) const;

    bool SetString(const std::string& section, const std::string& key, const std::string& value);
    bool SetInteger(const std::string& section, const std::string& key, std::int32_t value);
    bool SetBoolean(const std::string& section, const std::string& key, bool value);

    bool HasSection(const std::string& section) const;

    // The canonical written form, with CR LF line ends.
    std::string ToBytes() const;

    // Writes the table to fileName through a temporary file beside it, which
    // replaces the target only once every byte is on disk. Returns false, and
    // leaves any existing file untouched, when anything fails; error then
    // gets the reason as an errno value (EACCES for a file the user made
    // read-only, ELOOP or ENOENT for a link that leads to no file, ENOSPC
    // for a full disk).
    bool Save(const std::string& fileName, int* error = nullptr) const;

    // Removes the temporary files that saves of fileName by processes that
    // no longer run have left beside it (a kill during a save).
    static void RemoveStaleTemporaries(const std::string& fileName);

    // Copies fileName to fileName + ".bak" unless that exists already.
    // False when no copy could be made.
    static bool KeepBackup(const std::string& fileName);

private:
    void Parse(std::string_view content);

    ConfigFile Sections_;
    bool ReadToEnd_ = true;
};
