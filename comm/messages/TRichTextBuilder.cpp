#include "comm/messages/TRichTextBuilder.h"

#include "platform/TRegularFile.h"

#include <cstdint>

namespace {

uint32_t ReadLE(std::string_view b, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

// A mask that holds one of these never matches: a user who types a
// backslash, a brace or a line break means the characters, and the table's
// masks were never meant to cut across them.
bool MaskCanMatch(std::string_view mask) {
    return !mask.empty() && mask.find_first_of("\\{}\n") == std::string_view::npos;
}

// A stretch of the line: text of the message, or a picture put in for a
// mask. Later masks look only inside text, never inside a picture or
// across one.
struct TSegment {
    std::string_view Text;
    std::optional<std::string> Picture;
};

void AppendText(TRichDocument& doc, std::string_view text) {
    for (char c : text) {
        if (c == '\n') {
            doc.Paragraphs.emplace_back();
            continue;
        }
        // Windows peers end lines with CR LF; a carriage return of its own
        // shows as nothing in a view either.
        if (c == '\r')
            continue;
        auto& pieces = doc.Paragraphs.back().Pieces;
        if (pieces.empty() || pieces.back().Picture)
            pieces.emplace_back();
        pieces.back().Text += c;
    }
}

} // namespace

bool IsShowableBitmap(std::string_view bmp) {
    constexpr size_t FileHeader = 14;
    if (bmp.size() < FileHeader + 40 || bmp[0] != 'B' || bmp[1] != 'M')
        return false;
    const uint32_t offBits = ReadLE(bmp, 10, 4);
    const uint32_t infoSize = ReadLE(bmp, 14, 4);
    if (infoSize < 40 || infoSize > 124)
        return false;
    const int32_t width = int32_t(ReadLE(bmp, 18, 4));
    const int32_t height = int32_t(ReadLE(bmp, 22, 4));
    const uint32_t planes = ReadLE(bmp, 26, 2);
    const uint32_t bits = ReadLE(bmp, 28, 2);
    const uint32_t compression = ReadLE(bmp, 30, 4);
    const uint32_t clrUsed = ReadLE(bmp, 46, 4);
    const bool knownBits =
        bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // Compressed pixel data has no size we could check; emoticons are small
    // uncompressed pictures, so anything else is not taken.
    if (planes != 1 || !knownBits || (compression != 0 && compression != 3))
        return false;
    if (width <= 0 || width > 4096 || height == 0 || height > 4096 || height < -4096)
        return false;
    uint64_t colours = clrUsed;
    if (colours == 0 && bits <= 8)
        colours = uint64_t(1) << bits;
    if (colours > 256)
        return false;
    uint64_t infoBlock = infoSize + colours * 4;
    if (compression == 3 && infoSize == 40)
        infoBlock += 12; // the three colour masks follow the short header
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    const uint64_t pixels = stride * rows;
    return FileHeader + infoBlock <= offBits && uint64_t(offBits) + pixels <= bmp.size();
}

TPictureLoader SmilesFolderLoader(const std::string& smilesDir) {
    return [smilesDir](const std::string& file) -> std::optional<std::string> {
        // The table keeps Windows separators; a file name never leaves the
        // Smiles folder.
        if (file.empty() || file.find("..") != std::string::npos || file[0] == '/' ||
            file[0] == '\\')
            return std::nullopt;
        std::string name = file;
        for (char& c : name)
            if (c == '\\')
                c = '/';
        // A folder or FIFO in a picture's place is no picture.
        std::string picture;
        if (TRegularFile::ReadAll(smilesDir + "/" + name, picture) != TRegularFile::TResult::Ok)
            return std::nullopt;
        return picture;
    };
}

TRichTextBuilder::TRichTextBuilder(std::vector<TSmileEntry> smiles, TPictureLoader loader)
    : Smiles(std::move(smiles)), Loader(std::move(loader)) {}

TRichDocument TRichTextBuilder::Build(std::string_view text) const {
    std::vector<TSegment> segments{{text, std::nullopt}};
    for (const TSmileEntry& smile : Smiles) {
        if (!Loader || !MaskCanMatch(smile.Mask))
            continue;
        size_t seg = 0, at = std::string_view::npos;
        for (; seg < segments.size(); ++seg)
            if (!segments[seg].Picture &&
                (at = segments[seg].Text.find(smile.Mask)) != std::string_view::npos)
                break;
        if (seg == segments.size())
            continue;
        // A picture that cannot be read or shown leaves every occurrence of
        // its mask as text.
        std::optional<std::string> file = Loader(smile.File);
        if (!file || !IsShowableBitmap(*file))
            continue;
        const std::string_view whole = segments[seg].Text;
        segments[seg].Text = whole.substr(0, at);
        segments.insert(segments.begin() + long(seg) + 1,
                        {{{}, std::move(file)}, {whole.substr(at + smile.Mask.size()), {}}});
    }
    TRichDocument doc;
    doc.Paragraphs.emplace_back();
    for (TSegment& segment : segments) {
        if (!segment.Picture) {
            AppendText(doc, segment.Text);
            continue;
        }
        doc.Paragraphs.back().Pieces.push_back({true, {}, std::move(*segment.Picture)});
    }
    return doc;
}
