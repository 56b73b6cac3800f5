#pragma once
// Turns one message or chat line (8-bit, Windows-1251) into the RTF that the
// rich-text views load, with emoticon pictures in place of their masks.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One row of the emoticon table: the typed mask and its picture file name.
struct TSmileEntry {
    std::string Mask;
    std::string File;
};

// Gives the bytes of a picture file named in the emoticon table, or nothing
// when the file cannot be read.
using TPictureLoader = std::function<std::optional<std::string>(const std::string& file)>;

// "{\pict\dibitmap HEX }" of a BMP file's device-independent bitmap (its
// information block and pixel data in the file's own pixel format); nothing
// when the bytes are not a bitmap we can take apart safely.
std::optional<std::string> MakePictureRtf(std::string_view bmpFile);

// Reads emoticon pictures from `smilesDir` (the "Smiles" folder).
TPictureLoader SmilesFolderLoader(const std::string& smilesDir);

class TRichTextBuilder {
public:
    TRichTextBuilder() = default;
    TRichTextBuilder(std::vector<TSmileEntry> smiles, TPictureLoader loader);

    void SetSmiles(std::vector<TSmileEntry> smiles) { Smiles = std::move(smiles); }
    void SetLoader(TPictureLoader loader) { Loader = std::move(loader); }

    // The whole RTF text of one line: header, escaped text, pictures, "}".
    std::string Build(std::string_view text) const;

    static constexpr std::string_view Header = "{\\rtf1 \\ansicpg1251 ";

private:
    // False when no mask occurs in the text at all (or nothing can load).
    bool MayHoldEmoticon(std::string_view text) const;

    std::vector<TSmileEntry> Smiles;
    TPictureLoader Loader;
};

} // namespace qv
