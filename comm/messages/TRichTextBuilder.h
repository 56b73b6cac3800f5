#pragma once
// Turns one message or chat line (8-bit, Windows-1251) into what a rich-text
// view shows: lines of text and emoticon pictures in place of their masks.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One row of the emoticon table: the typed mask and its picture file name.
struct TSmileEntry {
    std::string Mask;
    std::string File;
};

// Gives the bytes of a picture file named in the emoticon table, or nothing
// when the file cannot be read.
using TPictureLoader = std::function<std::optional<std::string>(const std::string& file)>;

// Whether the bytes are a BMP file the views may show: an uncompressed
// picture of sane size whose header, colour table and pixels all lie
// inside the file.
bool IsShowableBitmap(std::string_view bmpFile);

// Reads emoticon pictures from `smilesDir` (the "Smiles" folder).
TPictureLoader SmilesFolderLoader(const std::string& smilesDir);

struct TRichPiece {
    bool Picture = false;
    std::string Text;   // 8-bit text (Windows-1251)
    std::string Bitmap; // for a picture: its BMP file
};

struct TRichParagraph {
    std::vector<TRichPiece> Pieces;
};

struct TRichDocument {
    std::vector<TRichParagraph> Paragraphs; // never empty
};

class TRichTextBuilder {
public:
    TRichTextBuilder() = default;
    TRichTextBuilder(std::vector<TSmileEntry> smiles, TPictureLoader loader);

    void SetSmiles(std::vector<TSmileEntry> smiles) { Smiles = std::move(smiles); }
    void SetLoader(TPictureLoader loader) { Loader = std::move(loader); }

    // The shown lines of one text: a line feed starts a new line, a
    // carriage return is never shown, and the first occurrence of each mask
    // (in table order) whose picture can be shown becomes that picture.
    TRichDocument Build(std::string_view text) const;

private:
    std::vector<TSmileEntry> Smiles;
    TPictureLoader Loader;
};
