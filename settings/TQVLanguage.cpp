/*
 * Finds language files, reads the texts of one window's section from them, and turns the choice of
 * a language into list entries and back. LanguageFilePath yields the path that LoadSection reads,
 * and LoadSection walks the section's key table so that its result holds the same keys as
 * Defaults. ListLanguageFiles builds entries that SelectLanguageEntry searches and
 * LanguageFromEntry takes apart, so these three must agree on the entry format. The class keeps no
 * state between calls.
 */
#include "settings/TQVLanguage.h"

#include "platform/AppPaths.h"
#include "settings/TConfigFile.h"

#include <dirent.h>
#include <fnmatch.h>
#include <memory>

std::string TQVLanguage::LanguagesFolder(const std::string& appDir,
                                         const std::string& fallbackDir) {
    return AppPaths::Resource("Languages", appDir, fallbackDir);
}

// A refused name gives "", which LoadSection answers with the defaults without opening a file.
std::string TQVLanguage::LanguageFilePath(const std::string& appDir, const std::string& fallbackDir,
                                          const std::string& fileName) {
    // The name comes from an editable settings file; keep it inside the
    // folder it names.
    if (fileName.empty() || fileName == "." || fileName == ".." ||
        fileName.find_first_of("/\\") != std::string::npos)
        return "";
    return AppPaths::Join(LanguagesFolder(appDir, fallbackDir), fileName);
}

TQVLanguage::Texts TQVLanguage::LoadSection(const std::string& path, QVLanguageSection section) {
    if (path.empty())
        return Defaults(section);
    const TConfigFile file(path);
    const std::string name = LanguageSectionName(section);
    Texts texts;
    // The key table drives the loop, not the file, so keys in the file that the table lacks are
    // ignored.
    for (const auto& k : LanguageKeys(section))
        texts[k.Key] = file.GetString(name, k.Key, k.Default);
    return texts;
}

TQVLanguage::Texts TQVLanguage::Defaults(QVLanguageSection section) {
    Texts texts;
    for (const auto& k : LanguageKeys(section))
        texts[k.Key] = k.Default;
    return texts;
}

std::string TQVLanguage::ShownText(QVLanguageSection section, const std::string& key,
                                   const std::string& value) {
    if (section == QVLanguageSection::OptionsForm) {
        if (key == "LabelPathToSoundFile" || key == "LabelLanguage")
            return value + ":";
        if (key == "BookmarkNetworkIdentification" || key == "BookmarkNetworkQVSubnet")
            return " " + value;
        if (key == "SoundPathOpenDialogFilter")
            return value + "|*.wav";
    }
    if (section == QVLanguageSection::MessageForm && key == "LabelMessages")
        return value + ":";
    return value;
}

// substr counts bytes, so a name with multi-byte characters keeps fewer than 14 of them. Shorter
// names pass unchanged.
std::string TQVLanguage::DisplayNameField(const std::string& name) {
    return name.substr(0, DisplayNameMax);
}

void TQVLanguage::ListLanguageFiles(const std::string& languagesFolder,
                                    std::vector<std::string>& entries) {
    // unique_ptr closes the folder on each way out and does not call closedir on a null pointer.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(languagesFolder.c_str()), ::closedir);
    if (!dir)
        return;
    while (const dirent* e = ::readdir(dir.get())) {
        const std::string fileName = e->d_name;
        if (::fnmatch("QV_*.lng", fileName.c_str(), FNM_PERIOD) != 0)
            continue;
        const auto file = TConfigFile::Load(AppPaths::Join(languagesFolder, fileName));
        if (!file)
            continue; // a folder or an unreadable file is no language
        // A display name "English" in QV_en.lng gives "English /QV_en.lng/". Without a name the
        // entry still holds the file, as " /QV_en.lng/".
        const std::string entry = file->GetString("Lang", "Language", "") + " /" + fileName + "/";
        bool present = false;
        // The comparison covers entries the caller passed in, so listing a folder twice adds
        // nothing new.
        for (const auto& existing : entries)
            present = present || existing == entry;
        if (!present)
            entries.push_back(entry);
    }
}

int TQVLanguage::SelectLanguageEntry(const std::vector<std::string>& entries,
                                     const std::string& language) {
    int selected = -1;
    if (language.empty())
        return selected;
    // The loop runs on after a match so that the last one wins. With "English /QV_en.lng/" and
    // "Deutsch /QV_de.lng/", "QV_de.lng" selects 1, while "QV_" matches both and also selects 1.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].find(language) != std::string::npos)
            selected = static_cast<int>(i);
    }
    return selected;
}

std::string TQVLanguage::LanguageFromEntry(const std::string& entry) {
    // Entries end in "/<file name>/" and file names hold no "/", so the file
    // is found from the end; that stays right when a display name itself
    // holds a "/", where cutting at the first "/" would not.
    const auto last = entry.rfind('/');
    // For "English /QV_en.lng/" last is 18 and before is 8, so 9 characters from index 9 are
    // returned: "QV_en.lng". The test last > 0 keeps last - 1 from wrapping round when the text is
    // just "/".
    if (last != std::string::npos && last + 1 == entry.size() && last > 0) {
        const auto before = entry.rfind('/', last - 1);
        if (before != std::string::npos)
            return entry.substr(before + 1, last - before - 1);
    }
    std::string name = entry;
    const auto first = name.find('/');
    if (first != std::string::npos)
        name.erase(0, first + 1);
    // Only one further "/" is removed: "a/b/c" becomes "b/c" and then "bc".
    const auto next = name.find('/');
    if (next != std::string::npos)
        name.erase(next, 1);
    return name;
}
