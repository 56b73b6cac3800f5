#pragma once
// The content of one read-only rich-text view (the shown message or the chat
// transcript): lines of coloured text runs, links and pictures. The window
// draws it; the core decides what goes in.

#include "comm/messages/TRichTextBuilder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Colours as the views take them: 0x00BBGGRR.
namespace Colour {
constexpr uint32_t Black = 0x000000;
constexpr uint32_t Teal = 0x808000;
constexpr uint32_t Navy = 0x800000;
constexpr uint32_t Green = 0x008000;
constexpr uint32_t Red = 0x0000FF;
} // namespace Colour

struct TRichRun {
    enum class TKind { Text, Link, Picture };
    TKind Kind = TKind::Text;
    std::string Text;   // shown text (Windows-1251); for a link the shown address
    std::string Bitmap; // picture: its BMP file
    uint32_t Colour = 0;
};

struct TRichLine {
    std::vector<TRichRun> Runs;
};

class TRichTextView {
public:
    // Called after lines were added (index of the first new line) and after
    // the view was emptied (with 0 and no lines left).
    using TObserver = std::function<void(size_t firstNewLine)>;

    void SetObserver(TObserver observer) { Observer = std::move(observer); }
    // At most about this many lines are kept (0: no limit). Past it the
    // oldest quarter goes at once, and a first line says so; trimming in
    // steps keeps a view that redraws after a trim from redrawing often.
    void SetLineLimit(size_t lines) { LineLimit = lines; }
    static constexpr const char* TrimmedLine = "(older lines were removed from this view)";

    void Clear();
    // One appended text always starts on a line of its own.
    void AppendDocument(const TRichDocument& doc, uint32_t colour);
    // A line taken as it is, without rich-text processing.
    void AppendPlainLine(std::string_view text, uint32_t colour);

    const std::vector<TRichLine>& Lines() const { return Content; }
    // Lines joined with "\n"; a picture shows as "[picture]". For tests and
    // the terminal.
    std::string PlainText() const;

private:
    void AddTextRun(TRichLine& line, std::string_view text, uint32_t colour);
    // Trims before new lines go in; returns where they go.
    size_t MakeRoom(size_t adding);
    void Notify(size_t first);

    std::vector<TRichLine> Content;
    size_t LineLimit = 0;
    TObserver Observer;
};
