#pragma once
// A small reader for the RTF that TRichTextBuilder writes: the header, "\par",
// escaped characters and picture groups. It accepts any bytes without
// failing; what it does not know it skips.

#include <string>
#include <string_view>
#include <vector>

struct TRtfRun {
    bool Picture = false;
    std::string Text; // 8-bit text of the line (Windows-1251)
    std::string Dib;  // for a picture: information block and pixel data
};

struct TRtfParagraph {
    std::vector<TRtfRun> Runs;
};

struct TRtfDocument {
    std::vector<TRtfParagraph> Paragraphs; // never empty
};

TRtfDocument ReadRtf(std::string_view rtf);

// The BMP file of a device-independent bitmap as a picture group carries it;
// empty when the block is too short to hold a bitmap header.
std::string DibToBmpFile(std::string_view dib);
