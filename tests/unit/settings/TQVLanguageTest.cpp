#include "settings/TQVLanguage.h"
#include "platform/TextCodec.h"
#include "settings/TConfigFile.h"
#include "tests/unit/settings/TestTempDir.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

namespace {

using S = QVLanguageSection;

// An unset variable gives "/Languages", because a std::string must not be built from a null
// pointer. The tests that load shipped files then fail on their path instead of crashing.
std::string ShippedLanguages() {
    const char* app = std::getenv("QV_TEST_APPDIR");
    return std::string(app != nullptr ? app : "") + "/Languages";
}

TEST(LanguageKeys, TablesHoldEveryTextOnce) {
    const std::pair<S, std::size_t> sizes[] = {
        {S::Lang, 1}, {S::QuorvaneMainForm, 75}, {S::OptionsForm, 75}, {S::MessageForm, 9}};
    for (const auto& [section, size] : sizes) {
        std::set<std::string> keys;
        for (const auto& k : LanguageKeys(section))
            keys.insert(k.Key);
        EXPECT_EQ(keys.size(), size) << LanguageSectionName(section);
        EXPECT_EQ(LanguageKeys(section).size(), size) << LanguageSectionName(section);
    }
    const auto main = TQVLanguage::Defaults(S::QuorvaneMainForm);
    EXPECT_EQ(main.at("ChatMessage_Nick"), "/nick - ");
    EXPECT_EQ(main.at("ChatMessage_Msg"), "/msg \"user\" message - send text message.");
    EXPECT_EQ(main.at("StatusBarMessage_ReceiveMessage"), "Receive message");
    EXPECT_EQ(main.at("StatusBarMessage_ConnectionLost"), "Connection lost with");
    std::size_t kept = 0;
    for (const auto& k : LanguageKeys(S::QuorvaneMainForm))
        kept += k.Kept;
    EXPECT_EQ(kept, 34u);
}

class ShippedFile : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedFile, CoversEveryKeyInWindows1251WithCrLf) {
    const std::string path = ShippedLanguages() + "/" + GetParam();
    const auto loaded = TConfigFile::Load(path);
    ASSERT_TRUE(loaded) << path;
    // Read a second time as plain bytes in binary mode, since line ends and encoding must be
    // judged on the file itself and not on parsed values.
    const std::string raw = [&] {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    // Every LF has its CR, and the text is Windows-1251 (not UTF-8).
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\n') {
            ASSERT_TRUE(i > 0 && raw[i - 1] == '\r') << "bare LF at " << i;
        }
    }
    // Decoding and encoding again must give back every byte, so no byte may lack a character in
    // the code page.
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(raw)), raw);

    const bool english = std::string(GetParam()) == "QV_en.lng";
    std::size_t translated = 0, total = 0;
    for (S section : LanguageSections) {
        for (const auto& k : LanguageKeys(section)) {
            // Returned only for an absent key. The control character keeps it apart from real
            // texts, so a key that is present but empty or equal to its default still counts as
            // found.
            const std::string missing = "\x01missing";
            const std::string value =
                loaded->GetString(LanguageSectionName(section), k.Key, missing);
            ASSERT_NE(value, missing) << LanguageSectionName(section) << "/" << k.Key;
            if (english) {
                // The English file has to repeat the built-in defaults exactly, so a default
                // changed in the code must be changed there too.
                EXPECT_EQ(value, k.Default) << k.Key;
            }
            ++total;
            translated += value != k.Default;
            // Trailing blanks of the defaults are part of the text.
            EXPECT_EQ(value.back() == ' ', std::string(k.Default).back() == ' ') << k.Key;
        }
    }
    if (!english) {
        // Integer arithmetic: with the 153 keys of the four tables the limit is 1377 / 10 = 137,
        // so at least 138 texts must differ from their defaults.
        EXPECT_GT(translated, total * 9 / 10); // a real translation, "OK" may stay
    }
}

// The transfer texts name what they show by %1, %2, %3: a translation that
// loses one, or has one more, shows the wrong thing or a bare marker.
TEST_P(ShippedFile, TransferTextsKeepTheirMarkersAndKeys) {
    const auto markers = [](const std::string& text) {
        std::multiset<std::string> found;
        for (std::size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1))
            found.insert(text.substr(at, 2));
        return found;
    };
    std::set<std::string> keys;
    const auto texts =
        TQVLanguage::LoadSection(ShippedLanguages() + "/" + GetParam(), S::FileTransfers);
    for (const auto& k : LanguageKeys(S::FileTransfers)) {
        EXPECT_TRUE(keys.insert(k.Key).second) << k.Key;
        EXPECT_EQ(markers(texts.at(k.Key)), markers(k.Default)) << k.Key;
    }
}

// A further shipped language is added here and in the exact list expected by the next test.
INSTANTIATE_TEST_SUITE_P(Languages, ShippedFile, ::testing::Values("QV_en.lng", "QV_ru.lng"));

TEST(Language, ShippedDisplayNamesChooseTheHelp) {
    std::vector<std::string> entries;
    TQVLanguage::ListLanguageFiles(ShippedLanguages(), entries);
    // Sorted because a folder is read in no fixed order.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"English /QV_en.lng/", "Russian /QV_ru.lng/"}));
}

TEST(Language, LoadSectionFallsBackKeyByKey) {
    TestTempDir dir;
    dir.Write("QV_xx.lng", "[Lang]\r\nLanguage=Deutsch\r\n"
                           "[OptionsForm]\r\nButtonOK=\r\nButtonCancel=Abbrechen\r\n"
                           "Unknown=ignored\r\n");
    const auto lang = TQVLanguage::LoadSection(dir.File("QV_xx.lng"), S::Lang);
    EXPECT_EQ(lang.at("Language"), "Deutsch");
    const auto options = TQVLanguage::LoadSection(dir.File("QV_xx.lng"), S::OptionsForm);
    // A key that is present with an empty value counts as given and hides the default. Only an
    // absent key, such as ButtonApply below, takes the default.
    EXPECT_EQ(options.at("ButtonOK"), "");
    EXPECT_EQ(options.at("ButtonCancel"), "Abbrechen");
    EXPECT_EQ(options.at("ButtonApply"), "Apply");
    EXPECT_EQ(options.count("Unknown"), 0u);
    // A section the file lacks, a file that does not exist and an empty path all end in the
    // complete defaults, without an error.
    EXPECT_EQ(TQVLanguage::LoadSection(dir.File("QV_xx.lng"), S::QuorvaneMainForm),
              TQVLanguage::Defaults(S::QuorvaneMainForm));
    EXPECT_EQ(TQVLanguage::LoadSection(dir.File("none.lng"), S::MessageForm),
              TQVLanguage::Defaults(S::MessageForm));
    EXPECT_EQ(TQVLanguage::LoadSection("", S::Lang).at("Language"), "English");
}

TEST(Language, FilePathStaysInsideTheLanguagesFolder) {
    TestTempDir app, exe;
    exe.Write("Languages/QV_en.lng", "");
    // The first folder has no such file yet, so the second one is used. Once both have it, the
    // first folder wins.
    EXPECT_EQ(TQVLanguage::LanguageFilePath(app.Path(), exe.Path(), "QV_en.lng"),
              exe.File("Languages/QV_en.lng"));
    app.Write("Languages/QV_en.lng", "");
    EXPECT_EQ(TQVLanguage::LanguageFilePath(app.Path(), exe.Path(), "QV_en.lng"),
              app.File("Languages/QV_en.lng"));
    // An empty name, a parent folder and either kind of slash are refused with an empty path. The
    // backslash counts although it is an ordinary character in Linux file names.
    for (const char* bad : {"", "..", "../Quorvane.conf", "a/b.lng", "..\\x.lng"})
        EXPECT_EQ(TQVLanguage::LanguageFilePath(app.Path(), exe.Path(), bad), "") << bad;
}

TEST(Language, ListingBuildsUniqueEntries) {
    TestTempDir dir;
    std::vector<std::string> entries;
    // A missing folder adds nothing and is no error.
    TQVLanguage::ListLanguageFiles(dir.File("missing"), entries);
    EXPECT_TRUE(entries.empty());

    dir.Write("QV_de.lng", "[Lang]\nLanguage=Deutsch\n");
    dir.Write("QV_at.lng", "[Lang]\nLanguage=Deutsch\n");
    // Without a Language key the display name is empty, but the file is still listed as "
    // /QV_none.lng/".
    dir.Write("QV_none.lng", "[Other]\nx=1\n");
    // Left out, as the prefix is case-sensitive. The .bak file fails on its ending and the folder
    // below on not being a file.
    dir.Write("qv_lower.lng", "[Lang]\nLanguage=No\n");
    dir.Write("QV_de.lng.bak", "[Lang]\nLanguage=No\n");
    dir.Write("Readme.txt", "");
    std::filesystem::create_directory(dir.File("QV_folder.lng"));
    TQVLanguage::ListLanguageFiles(dir.Path(), entries);
    TQVLanguage::ListLanguageFiles(dir.Path(), entries); // no duplicates
    std::sort(entries.begin(), entries.end());
    // Two files may share a display name, since the file name keeps their entries apart.
    EXPECT_EQ(entries, (std::vector<std::string>{" /QV_none.lng/", "Deutsch /QV_at.lng/",
                                                 "Deutsch /QV_de.lng/"}));
}

TEST(Language, SelectionAndEntryToFileName) {
    const std::vector<std::string> entries = {"English /QV_en.lng/", "Deutsch /QV_de.lng/",
                                              "Deutsch2 /QV_de.lng.old/"};
    EXPECT_EQ(TQVLanguage::SelectLanguageEntry(entries, "QV_en.lng"), 0);
    // The name is searched for inside the entry, so "QV_de.lng" also matches "QV_de.lng.old" at
    // index 2.
    EXPECT_EQ(TQVLanguage::SelectLanguageEntry(entries, "QV_de.lng"), 2); // last match wins
    EXPECT_EQ(TQVLanguage::SelectLanguageEntry(entries, "qv_en.lng"), -1);
    // An empty name is contained in every string, so it needs its own answer of -1.
    EXPECT_EQ(TQVLanguage::SelectLanguageEntry(entries, ""), -1);

    struct {
        const char* entry;
        const char* file;
    } cases[] = {{"English /QV_en.lng/", "QV_en.lng"},
                 {"Deutsch /QV_de.lng/", "QV_de.lng"},
                 {" /QV_x.lng/", "QV_x.lng"},
                 {"A/B /QV_x.lng/", "QV_x.lng"}, // a "/" in the display name
                 {"/QV_x.lng/", "QV_x.lng"},
                 {"odd /text", "text"},
                 {"a/b/c", "bc"},
                 {"no slashes", "no slashes"}};
    // The cases fit one rule: take what follows " /", or else what follows the first slash, then
    // drop the remaining slashes. "a/b/c" leaves "b/c" and so "bc"; text without a slash comes
    // back whole.
    for (const auto& c : cases)
        EXPECT_EQ(TQVLanguage::LanguageFromEntry(c.entry), c.file) << c.entry;
}

TEST(Language, ShownTextsAddTheirFixedParts) {
    struct {
        S section;
        const char* key;
        const char* shown;
    } cases[] = {{S::OptionsForm, "LabelPathToSoundFile", "v:"},
                 {S::OptionsForm, "LabelLanguage", "v:"},
                 {S::MessageForm, "LabelMessages", "v:"},
                 {S::OptionsForm, "BookmarkNetworkIdentification", " v"},
                 {S::OptionsForm, "BookmarkNetworkQVSubnet", " v"},
                 {S::OptionsForm, "SoundPathOpenDialogFilter", "v|*.wav"},
                 {S::OptionsForm, "ButtonOK", "v"},
                 {S::QuorvaneMainForm, "LabelLanguage", "v"}};
    // "v" stands for any text. The section matters as well as the key: LabelLanguage gets a colon
    // on the options form but not on the main form.
    for (const auto& c : cases)
        EXPECT_EQ(TQVLanguage::ShownText(c.section, c.key, "v"), c.shown) << c.key;
}

TEST(Language, DisplayNameIsCutToItsField) {
    EXPECT_EQ(TQVLanguage::DisplayNameField("Russian"), "Russian");
    // The 17 letters are cut to the first 14, and a shorter name is unchanged.
    EXPECT_EQ(TQVLanguage::DisplayNameField("ABCDEFGHIJKLMNOPQ"), "ABCDEFGHIJKLMN");
}

} // namespace
