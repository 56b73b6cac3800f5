/*
 * Parses RTF in one forward pass and, separately, turns a picture's bitmap block back into a BMP
 * file. Step looks at one byte and hands over to the group, control or character code, while the
 * destination on top of the group stack decides whether characters become text, picture data or
 * nothing. Reading ends when the outermost group closes or the input runs out, so a truncated
 * document still gives what was read up to there.
 */
#include "comm/messages/TRtfReader.h"

#include <cctype>
#include <cstdint>

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Good for one Run, which moves the document out. Each Step consumes at least one byte, so the
// loop ends on any input.
class TReader {
public:
    // The first paragraph exists from the start, because text and pictures go to Paragraphs.back()
    // without a check.
    explicit TReader(std::string_view rtf) : In(rtf) { Doc.Paragraphs.emplace_back(); }

    TRtfDocument Run() {
        while (Pos < In.size() && !Done)
            Step();
        return std::move(Doc);
    }

private:
    enum class TDest { Text, Picture, Skip };

    struct TGroup {
        TDest Dest;
        // An ordinary character clears this as well, so a destination word counts only at the
        // start of its group.
        bool First; // no control word seen yet in this group
    };

    void Step() {
        const char c = In[Pos];
        if (c == '{') {
            ++Pos;
            // A nested group inherits its parent's destination, so everything inside a skipped
            // group stays skipped.
            Groups.push_back({Groups.empty() ? TDest::Text : Groups.back().Dest, true});
            return;
        }
        if (c == '}') {
            ++Pos;
            CloseGroup();
            return;
        }
        if (Groups.empty()) { // bytes outside the document are not part of it
            ++Pos;
            return;
        }
        if (c == '\\') {
            ControlSequence();
            return;
        }
        ++Pos;
        // Raw line breaks are only layout in RTF; the "\r\n" written after "\par" must not become
        // text.
        if (c == '\r' || c == '\n')
            return;
        Character(c);
    }

    void CloseGroup() {
        if (Groups.empty())
            return;
        // Groups nested in a picture also carry the Picture destination. Only the outermost one
        // finishes it, otherwise an inner "}" would split the data in two.
        if (Groups.back().Dest == TDest::Picture &&
            (Groups.size() < 2 || Groups[Groups.size() - 2].Dest != TDest::Picture))
            FinishPicture();
        Groups.pop_back();
        if (Groups.empty())
            Done = true;
    }

    void Character(char c) {
        TGroup& g = Groups.back();
        g.First = false;
        if (g.Dest == TDest::Text)
            AppendText(c);
        else if (g.Dest == TDest::Picture)
            PictureHex(c);
    }

    void ControlSequence() {
        ++Pos; // the backslash
        if (Pos >= In.size())
            return;
        const char c = In[Pos];
        if (!IsAlpha(c)) {
            ++Pos;
            ControlSymbol(c);
            return;
        }
        const size_t start = Pos;
        while (Pos < In.size() && IsAlpha(In[Pos]) && Pos - start < 32)
            ++Pos;
        std::string_view word = In.substr(start, Pos - start);
        // The numeric parameter is passed over and its value dropped: "\rtf1 " reaches ControlWord
        // as "rtf", with the digit and the space consumed.
        if (Pos < In.size() && (In[Pos] == '-' || std::isdigit(uint8_t(In[Pos])))) {
            const size_t numStart = Pos;
            ++Pos;
            while (Pos < In.size() && std::isdigit(uint8_t(In[Pos])) && Pos - numStart < 11)
                ++Pos;
        }
        // Just one space belongs to the control word; a second one is text.
        if (Pos < In.size() && In[Pos] == ' ')
            ++Pos;
        ControlWord(word);
    }

    void ControlSymbol(char c) {
        TGroup& g = Groups.back();
        switch (c) {
        case '\\':
        case '{':
        case '}':
            Character(c);
            break;
        case '\'': {
            int hi = Pos < In.size() ? HexValue(In[Pos]) : -1;
            int lo = Pos + 1 < In.size() ? HexValue(In[Pos + 1]) : -1;
            // "\'C0" gives 12 * 16 + 0 = 192. Without two valid digits nothing more is consumed,
            // and the following bytes are read as usual.
            if (hi >= 0 && lo >= 0) {
                Pos += 2;
                Character(char(hi * 16 + lo));
            }
            break;
        }
        case '*':
            // First stays set, but the Skip destination makes ControlWord ignore the word that
            // follows.
            if (g.First)
                g.Dest = TDest::Skip;
            break;
        case '\r':
        case '\n':
            if (g.Dest == TDest::Text)
                NewParagraph();
            break;
        default:
            break;
        }
    }

    void ControlWord(std::string_view word) {
        TGroup& g = Groups.back();
        const bool first = g.First;
        g.First = false;
        // Clearing both fields keeps hex digits of an earlier picture out of this one.
        if (word == "pict" && first && g.Dest == TDest::Text) {
            g.Dest = TDest::Picture;
            Hex.clear();
            HalfByte = -1;
            return;
        }
        // Inside a picture, words such as "\dibitmap" end here. Their letters were already
        // consumed, so the "d", "b" and "a" in them are never taken for hex digits.
        if (g.Dest != TDest::Text)
            return;
        if (word == "par" || word == "line")
            NewParagraph();
        else if (word == "tab")
            AppendText('\t');
        else if (first && (word == "fonttbl" || word == "colortbl" || word == "stylesheet" ||
                           word == "info"))
            g.Dest = TDest::Skip;
    }

    void AppendText(char c) {
        auto& runs = Doc.Paragraphs.back().Runs;
        // A picture run holds no text, so characters after it start a new run; otherwise they
        // extend the last one.
        if (runs.empty() || runs.back().Picture)
            runs.emplace_back();
        runs.back().Text += c;
    }

    void NewParagraph() { Doc.Paragraphs.emplace_back(); }

    // Pairs digits across calls: "4" waits in HalfByte, then "D" completes 4 * 16 + 13 = 77. Other
    // characters are ignored and do not break a pair.
    void PictureHex(char c) {
        const int v = HexValue(c);
        if (v < 0)
            return;
        if (HalfByte < 0) {
            HalfByte = v;
        } else {
            Hex += char(HalfByte * 16 + v);
            HalfByte = -1;
        }
    }

    // An unpaired last digit is dropped. The picture lands in the current paragraph, after the
    // text read before it.
    void FinishPicture() {
        TRtfRun run;
        run.Picture = true;
        run.Dib = std::move(Hex);
        Hex.clear();
        HalfByte = -1;
        Doc.Paragraphs.back().Runs.push_back(std::move(run));
    }

    std::string_view In;
    size_t Pos = 0;
    bool Done = false;
    std::vector<TGroup> Groups;
    std::string Hex;
    int HalfByte = -1;
    TRtfDocument Doc;
};

void PutLE(std::string& out, uint32_t v, int n) {
    for (int i = 0; i < n; ++i)
        out += char((v >> (8 * i)) & 0xFF);
}

// The caller must make sure that four bytes exist at `at`. The uint8_t cast stops bytes above 127
// from being sign-extended into the higher bits.
uint32_t ReadLE32(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

} // namespace

TRtfDocument ReadRtf(std::string_view rtf) {
    return TReader(rtf).Run();
}

// Puts the 14-byte file header before the block, with the pixel offset worked out from the header
// and colour table. A 40-byte header with 8 bits and a zero colour count means 256 colours: 40 +
// 1024 = 1064, so pixels start at 1078. The sums are 64-bit, so a huge colour count cannot wrap
// past the size check.
std::string DibToBmpFile(std::string_view dib) {
    if (dib.size() < 40)
        return {};
    const uint32_t infoSize = ReadLE32(dib, 0);
    const uint32_t bits = uint8_t(dib[14]) | (uint32_t(uint8_t(dib[15])) << 8);
    const uint32_t compression = ReadLE32(dib, 16);
    uint64_t colours = ReadLE32(dib, 32);
    if (colours == 0 && bits <= 8)
        colours = uint64_t(1) << bits;
    uint64_t info = uint64_t(infoSize) + colours * 4;
    // With this compression value, three 4-byte colour masks follow a 40-byte header and come
    // before the pixels.
    if (compression == 3 && infoSize == 40)
        info += 12;
    if (infoSize < 40 || info > dib.size())
        return {};
    std::string out = "BM";
    PutLE(out, uint32_t(14 + dib.size()), 4);
    PutLE(out, 0, 4);
    PutLE(out, uint32_t(14 + info), 4);
    out.append(dib);
    return out;
}
