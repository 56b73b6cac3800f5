#include "comm/messages/TRichTextBuilder.h"

#include "platform/TRegularFile.h"

#include <cstdint>
#include <fstream>
#include <iterator>

namespace qv {

namespace {

uint32_t ReadLE(std::string_view b, size_t at, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n; ++i)
        v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

void AppendHex(std::string& out, std::string_view bytes) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    out.reserve(out.size() + bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += Digits[c >> 4];
        out += Digits[c & 15];
    }
}

// One unit of the escaped line. Only units that stand for a character of
// the message itself may take part in an emoticon match: the header, the
// escape sequences and pictures put in for earlier masks never do, so no mask
// (say "tf1", "par" or "FF") can cut into them and break the line.
struct TUnit {
    std::string Bytes;
    bool Plain;
};

std::vector<TUnit> EscapeText(std::string_view text) {
    std::vector<TUnit> units;
    units.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\\':
            units.push_back({"\\\\", false});
            break;
        case '{':
            units.push_back({"\\{", false});
            break;
        case '}':
            units.push_back({"\\}", false});
            break;
        case '\n':
            units.push_back({"\\par\r\n", false});
            break;
        default:
            units.push_back({std::string(1, c), true});
            break;
        }
    }
    return units;
}

// Index of the first unit where `mask` matches a run of plain units.
std::optional<size_t> FindMask(const std::vector<TUnit>& units, std::string_view mask) {
    if (mask.empty() || units.size() < mask.size())
        return std::nullopt;
    for (size_t i = 0; i + mask.size() <= units.size(); ++i) {
        size_t k = 0;
        while (k < mask.size() && units[i + k].Plain && units[i + k].Bytes[0] == mask[k])
            ++k;
        if (k == mask.size())
            return i;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> MakePictureRtf(std::string_view bmp) {
    constexpr size_t FileHeader = 14;
    if (bmp.size() < FileHeader + 40 || bmp[0] != 'B' || bmp[1] != 'M')
        return std::nullopt;
    const uint32_t offBits = ReadLE(bmp, 10, 4);
    const uint32_t infoSize = ReadLE(bmp, 14, 4);
    if (infoSize < 40 || infoSize > 124)
        return std::nullopt;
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
        return std::nullopt;
    if (width <= 0 || width > 4096 || height == 0 || height > 4096 || height < -4096)
        return std::nullopt;
    uint64_t colours = clrUsed;
    if (colours == 0 && bits <= 8)
        colours = uint64_t(1) << bits;
    if (colours > 256)
        return std::nullopt;
    uint64_t infoBlock = infoSize + colours * 4;
    if (compression == 3 && infoSize == 40)
        infoBlock += 12; // the three colour masks follow the short header
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    const uint64_t rows = height < 0 ? uint64_t(-int64_t(height)) : uint64_t(height);
    const uint64_t pixels = stride * rows;
    if (FileHeader + infoBlock > offBits || uint64_t(offBits) + pixels > bmp.size())
        return std::nullopt;

    std::string out = "{\\pict\\dibitmap ";
    AppendHex(out, bmp.substr(FileHeader, size_t(infoBlock)));
    AppendHex(out, bmp.substr(offBits, size_t(pixels)));
    out += " }";
    return out;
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

namespace {

void AppendEscaped(std::string& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '{':
            out += "\\{";
            break;
        case '}':
            out += "\\}";
            break;
        case '\n':
            out += "\\par\r\n";
            break;
        default:
            out += c;
            break;
        }
    }
}

} // namespace

bool TRichTextBuilder::MayHoldEmoticon(std::string_view text) const {
    if (!Loader)
        return false;
    for (const TSmileEntry& smile : Smiles)
        if (!smile.Mask.empty() && text.find(smile.Mask) != std::string_view::npos)
            return true;
    return false;
}

std::string TRichTextBuilder::Build(std::string_view text) const {
    // Most lines hold no emoticon: those are escaped straight into the
    // output, without a unit per character.
    if (!MayHoldEmoticon(text)) {
        std::string out(Header);
        out.reserve(out.size() + text.size() + text.size() / 8 + 2);
        AppendEscaped(out, text);
        out += '}';
        return out;
    }
    std::vector<TUnit> units = EscapeText(text);
    for (const TSmileEntry& smile : Smiles) {
        auto at = FindMask(units, smile.Mask);
        if (!at || !Loader)
            continue;
        // A picture that cannot be read or taken apart leaves every
        // occurrence of its mask as text.
        auto file = Loader(smile.File);
        auto pict = file ? MakePictureRtf(*file) : std::nullopt;
        if (!pict)
            continue;
        units.erase(units.begin() + long(*at), units.begin() + long(*at + smile.Mask.size()));
        units.insert(units.begin() + long(*at), TUnit{std::move(*pict), false});
    }
    std::string out(Header);
    for (const TUnit& u : units)
        out += u.Bytes;
    out += '}';
    return out;
}

} // namespace qv
