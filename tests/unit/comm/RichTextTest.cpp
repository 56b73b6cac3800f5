#include "TestBitmaps.h"
#include "comm/messages/TRichTextBuilder.h"
#include "comm/messages/TRichTextView.h"
#include "comm/messages/UrlsInText.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

#include <filesystem>
#include <fstream>
#include <map>

using msgtest::MakeBmp;

namespace {

// The lambda keeps its own copy of the map, so the loader stays valid after the argument is gone.
// An unknown name gives nullopt, which the builder has to take as "no picture".
TPictureLoader MapLoader(std::map<std::string, std::string> files) {
    return [files](const std::string& name) -> std::optional<std::string> {
        auto it = files.find(name);
        if (it == files.end())
            return std::nullopt;
        return it->second;
    };
}

// What a view shows for one built line: lines of text, pictures as "[P]".
std::vector<std::string> Shown(const TRichDocument& doc) {
    std::vector<std::string> lines;
    for (const TRichParagraph& p : doc.Paragraphs) {
        std::string line;
        for (const TRichPiece& piece : p.Pieces)
            line += piece.Picture ? "[P]" : piece.Text;
        lines.push_back(line);
    }
    return lines;
}

} // namespace

TEST(RichTextBuilder, BracesBackslashesAndLineFeeds) {
    TRichTextBuilder b;
    struct Case {
        std::string text;
        std::vector<std::string> shown;
    } cases[] = {
        {"a{b}c\\d", {"a{b}c\\d"}},   {"x\ny\nz", {"x", "y", "z"}},
        {"p\r\nq", {"p", "q"}},       {"", {""}},
        {" lead\n5", {" lead", "5"}}, {"\\par{\\b bold}", {"\\par{\\b bold}"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shown(b.Build(c.text)), c.shown) << c.text;
}

TEST(RichTextBuilder, EmoticonReplacesOnlyTheFirstOccurrence) {
    const std::string bmp = MakeBmp(2, 2, 24);
    TRichTextBuilder b({{":-)", "smile.bmp"}}, MapLoader({{"smile.bmp", bmp}}));
    const TRichDocument doc = b.Build(":-) hi :-)");
    EXPECT_EQ(Shown(doc), std::vector<std::string>{"[P] hi :-)"});
    // The picture is the emoticon's file as it was read.
    ASSERT_TRUE(doc.Paragraphs[0].Pieces[0].Picture);
    EXPECT_EQ(doc.Paragraphs[0].Pieces[0].Bitmap, bmp);
}

TEST(RichTextBuilder, PictureThatCannotBeUsedLeavesTheMask) {
    // A 4x4 picture of 24 bits has rows of 12 bytes, so the file is 54 + 48 = 102 bytes. Cutting
    // it at 70 keeps the headers whole but only 16 of the 48 pixel bytes.
    std::string truncated = MakeBmp(4, 4, 24).substr(0, 70);
    // Each mask fails in its own way: the loader has no such file, the pixels are cut short, or
    // the data is no BMP. In each case the text must come through unchanged.
    TRichTextBuilder b({{":-)", "missing.bmp"}, {";-)", "broken.bmp"}, {":(", "text.bmp"}},
                       MapLoader({{"broken.bmp", truncated}, {"text.bmp", "not a picture"}}));
    EXPECT_EQ(Shown(b.Build(":-) ;-) :(")), std::vector<std::string>{":-) ;-) :("});
}

TEST(RichTextBuilder, MaskNeverMatchesHeaderEscapesOrEarlierPictures) {
    // White pixels turn into a run of "FF" digits in the picture group, so the mask "FF" would
    // match there if the search ran over RTF already written.
    const std::string white = MakeBmp(1, 1, 24, 0xFF);
    const auto loader = MapLoader({{"p.bmp", white}});
    // "tf1" also occurs in the RTF header, and "par" in the control word written for a line feed;
    // neither may match there. A brace or backslash used as a mask gives no picture even when the
    // text holds it.
    struct Case {
        std::vector<TSmileEntry> smiles;
        std::string text;
        std::string shown;
    } cases[] = {
        {{{"tf1", "p.bmp"}}, "no mask here", "no mask here"},
        {{{"rtf1 \\ans", "p.bmp"}}, "x", "x"},
        {{{"tf1", "p.bmp"}}, "tf1 once", "[P] once"},
        {{{":)", "p.bmp"}, {"FF", "p.bmp"}}, ":) FF", "[P] [P]"},
        {{{":)", "p.bmp"}, {"FF", "p.bmp"}}, ":) no", "[P] no"},
        {{{"par", "p.bmp"}}, "a\nb", "a|b"},
        {{{"{", "p.bmp"}, {"\\", "p.bmp"}}, "{x\\}", "{x\\}"},
    };
    for (const Case& c : cases) {
        const auto lines = Shown(TRichTextBuilder(c.smiles, loader).Build(c.text));
        // Paragraphs are joined with "|", so a line break stays visible in the expected string:
        // "a\nb" becomes "a|b".
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i)
            joined += (i ? "|" : "") + lines[i];
        EXPECT_EQ(joined, c.shown) << c.text;
    }
}

TEST(RichTextBuilder, OnlyWholeUncompressedBitmapsAreShown) {
    EXPECT_TRUE(IsShowableBitmap(MakeBmp(3, 2, 8, 0x07)));
    EXPECT_TRUE(IsShowableBitmap(MakeBmp(2, 2, 24)));
    for (const std::string& bad :
         {std::string("BM"), MakeBmp(2, 2, 24).substr(0, 60), std::string(60, 'x'),
          MakeBmp(3, 2, 8).substr(0, 14 + 40 + 1024)})
        EXPECT_FALSE(IsShowableBitmap(bad));
}

TEST(RichTextBuilder, SmilesFolderLoaderStaysInItsFolder) {
    namespace fs = std::filesystem;
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("qvmsg-smiles-" + std::to_string(getpid()));
    fs::create_directories(dir / "Smiles" / "sub");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the loader reads it.
    std::ofstream(dir / "Smiles" / "sub" / "a.bmp") << "A";
    std::ofstream(dir / "secret.bmp") << "S";
    auto load = SmilesFolderLoader((dir / "Smiles").string());
    EXPECT_EQ(load("sub\\a.bmp"), std::optional<std::string>("A"));
    // This file exists one level up, so the empty result comes from the refused path and not from
    // a missing file.
    EXPECT_FALSE(load("..\\secret.bmp"));
    EXPECT_FALSE(load("/etc/passwd"));
    EXPECT_FALSE(load("none.bmp"));
    // A folder or FIFO under a picture's name is no picture (it threw once).
    fs::create_directories(dir / "Smiles" / "folder.bmp");
    // Opening a FIFO that has no writer normally blocks, so a loader that simply opened it for
    // reading would hang here.
    ASSERT_EQ(::mkfifo((dir / "Smiles" / "fifo.bmp").c_str(), 0600), 0);
    EXPECT_FALSE(load("folder.bmp"));
    EXPECT_FALSE(load("fifo.bmp"));
    fs::remove_all(dir);
}

TEST(RichTextView, LinesKeepTheirColourAndLinksAreFound) {
    TRichTextView view;
    size_t notified = 99;
    view.SetObserver([&](size_t first) { notified = first; });
    view.AppendDocument(TRichTextBuilder().Build("see http://example.org/x.\nok"), Colour::Navy);
    view.AppendPlainLine("Unknown command: /foo.\n /? - help", Colour::Red);
    EXPECT_EQ(notified, 2u);
    ASSERT_EQ(view.Lines().size(), 4u);
    const auto& first = view.Lines()[0].Runs;
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[1].Kind, TRichRun::TKind::Link);
    EXPECT_EQ(first[1].Text, "http://example.org/x");
    EXPECT_EQ(first[0].Colour, Colour::Navy);
    EXPECT_EQ(view.Lines()[3].Runs[0].Colour, Colour::Red);
    EXPECT_EQ(view.PlainText(),
              "see http://example.org/x.\nok\nUnknown command: /foo.\n /? - help");
    view.Clear();
    EXPECT_EQ(notified, 0u);
    EXPECT_TRUE(view.Lines().empty());
}

TEST(Links, FoundAndOpenedOnlyForWebAndMail) {
    struct Case {
        std::string text;
        std::vector<std::string> links;
    } cases[] = {
        {"go to www.example.org, now", {"www.example.org"}},
        {"HTTPS://A.b/c?d=1 and mailto:bob@x.org!", {"HTTPS://A.b/c?d=1", "mailto:bob@x.org"}},
        {"ftp://h/f\"quoted", {"ftp://h/f"}},
        {"file:///etc/passwd javascript:alert(1) nohttp://x http://", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> found;
        for (const TLinkSpan& s : FindLinks(c.text))
            found.push_back(c.text.substr(s.Start, s.Length));
        EXPECT_EQ(found, c.links) << c.text;
    }
    // A bare www address counts as a link but has no scheme, so one is put in front before it is
    // opened.
    EXPECT_EQ(LinkTarget("www.example.org"), "http://www.example.org");
    for (const char* ok : {"http://a", "https://a/b", "ftp://h", "mailto:x@y", "HTTP://A"})
        EXPECT_TRUE(IsOpenableLink(ok)) << ok;
    for (const char* bad : {"file:///etc/passwd", "/usr/bin/xterm", "smb://h/s", "http://",
                            "http://a b", "-http://a", "x-scheme-handler:a", "mailto:"})
        EXPECT_FALSE(IsOpenableLink(bad)) << bad;
}
