#pragma once
// Language files: "Languages/QV_*.lng" below the application folder, in the
// sectioned format, one section per window. A key the file lacks keeps its
// English default; a key present with an empty value gives an empty text.

#include "settings/QVLanguageKeys.h"

#include <map>
#include <string>
#include <vector>

class TQVLanguage {
public:
    using Texts = std::map<std::string, std::string>;

    // The display name is held in a 15-byte field, so at most 14 bytes.
    static constexpr std::size_t DisplayNameMax = 14;

    // The folder of the language files: appDir's "Languages", or the
    // fallback folder's when appDir has none.
    static std::string LanguagesFolder(const std::string& appDir, const std::string& fallbackDir);
    // The file of a bare language file name, or "" when the name is empty or
    // would lead out of the folder (it then reads as a missing file).
    static std::string LanguageFilePath(const std::string& appDir, const std::string& fallbackDir,
                                        const std::string& fileName);

    // Every key of the section with its text from the file at path; a missing
    // or unreadable file gives the English defaults. The file is read afresh
    // on each call.
    static Texts LoadSection(const std::string& path, QVLanguageSection section);
    static Texts Defaults(QVLanguageSection section);

    // The text a shown target displays: some targets add fixed text around
    // the language's value (a ":" after a label, an indent in the page list,
    // the file pattern of the sound file dialog).
    static std::string ShownText(QVLanguageSection section, const std::string& key,
                                 const std::string& value);

    // The display name as the manager keeps it, cut to its field.
    static std::string DisplayNameField(const std::string& name);

    // Adds an entry "<display name> /<file name>/" for each "QV_*.lng" file
    // of the folder that can be read, in directory order, skipping entries
    // already present.
    static void ListLanguageFiles(const std::string& languagesFolder,
                                  std::vector<std::string>& entries);
    // The entry to select for the "Language" setting: the last one that
    // contains it, or -1 (also for an empty setting).
    static int SelectLanguageEntry(const std::vector<std::string>& entries,
                                   const std::string& language);
    // The file name of an entry: the text between its last two "/". Text
    // that is no entry loses everything up to its first "/" and then the
    // next "/".
    static std::string LanguageFromEntry(const std::string& entry);
};
