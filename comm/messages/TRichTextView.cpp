#include "comm/messages/TRichTextView.h"

#include "comm/messages/UrlsInText.h"

#include <algorithm>

void TRichTextView::Clear() {
    Content.clear();
    Notify(0);
}

// Relies on the spans coming in ascending order without overlap, since `at` only moves forward.
// Text with a link in the middle gives three runs; empty text gives none, leaving a blank line.
void TRichTextView::AddTextRun(TRichLine& line, std::string_view text, uint32_t colour) {
    size_t at = 0;
    for (const TLinkSpan& link : FindLinks(text)) {
        if (link.Start > at)
            line.Runs.push_back(
                {TRichRun::TKind::Text, std::string(text.substr(at, link.Start - at)), {}, colour});
        line.Runs.push_back(
            {TRichRun::TKind::Link, std::string(text.substr(link.Start, link.Length)), {}, colour});
        at = link.Start + link.Length;
    }
    if (at < text.size())
        line.Runs.push_back({TRichRun::TKind::Text, std::string(text.substr(at)), {}, colour});
}

size_t TRichTextView::MakeRoom(size_t adding) {
    if (LineLimit == 0 || Content.size() + adding <= LineLimit)
        return Content.size();
    // The notice is recognised by its text, so a later trim keeps it in place and does not insert
    // a second one.
    const bool noticed =
        !Content.empty() && Content[0].Runs.size() == 1 && Content[0].Runs[0].Text == TrimmedLine;
    const size_t start = noticed ? 1 : 0;
    // Three quarters of the limit stay, the notice line among them.
    const size_t keep = std::max<size_t>(1, LineLimit - LineLimit / 4) - 1;
    // With a limit of 1000 and 1000 lines without a notice, keep is 749: the oldest 251 go, and
    // the notice brings the total to 750.
    const size_t lines = Content.size() - start;
    if (lines > keep)
        Content.erase(Content.begin() + long(start), Content.begin() + long(start + lines - keep));
    if (!noticed) {
        TRichLine notice;
        notice.Runs.push_back({TRichRun::TKind::Text, TrimmedLine, {}, Colour::Red});
        Content.insert(Content.begin(), std::move(notice));
    }
    return Content.size();
}

void TRichTextView::AppendDocument(const TRichDocument& doc, uint32_t colour) {
    const size_t first = MakeRoom(doc.Paragraphs.size());
    for (const TRichParagraph& para : doc.Paragraphs) {
        TRichLine line;
        for (const TRichPiece& piece : para.Pieces) {
            if (piece.Picture)
                line.Runs.push_back({TRichRun::TKind::Picture, {}, piece.Bitmap, colour});
            else
                AddTextRun(line, piece.Text, colour);
        }
        Content.push_back(std::move(line));
    }
    Notify(first);
}

void TRichTextView::AppendPlainLine(std::string_view text, uint32_t colour) {
    // One line more than there are breaks, matching the loop below: "a\n" adds "a" and an empty
    // line.
    const size_t first = MakeRoom(1 + size_t(std::count(text.begin(), text.end(), '\n')));
    size_t at = 0;
    while (true) {
        const size_t nl = text.find('\n', at);
        std::string_view part =
            text.substr(at, nl == std::string_view::npos ? std::string_view::npos : nl - at);
        if (!part.empty() && part.back() == '\r')
            part.remove_suffix(1);
        TRichLine line;
        AddTextRun(line, part, colour);
        Content.push_back(std::move(line));
        if (nl == std::string_view::npos)
            break;
        at = nl + 1;
    }
    Notify(first);
}

std::string TRichTextView::PlainText() const {
    std::string out;
    for (size_t i = 0; i < Content.size(); ++i) {
        if (i)
            out += '\n';
        for (const TRichRun& run : Content[i].Runs)
            out += run.Kind == TRichRun::TKind::Picture ? std::string("[picture]") : run.Text;
    }
    return out;
}

void TRichTextView::Notify(size_t first) {
    // Calling an empty std::function would throw, so a view without an observer skips this.
    if (Observer)
        Observer(first);
}
