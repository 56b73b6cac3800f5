// Any text that arrives from the network must be shown exactly as it was
// sent, and must not change how the line after it is shown: build the shown
// lines of the input (with emoticon masks that overlap each other and the
// characters that never match), put each picture's mask back, and compare.

#include "comm/messages/TRichTextBuilder.h"
#include "comm/messages/TRichTextView.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

namespace {

std::string Bmp(uint8_t fill) {
    std::string s = "BM";
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            s += char((v >> (8 * i)) & 0xFF);
    };
    put(14 + 40 + 4, 4), put(0, 4), put(54, 4), put(40, 4), put(1, 4), put(1, 4), put(1, 2);
    put(24, 2), put(0, 4), put(4, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
    s += char(fill), s += char(fill), s += char(0xFF), s += char(0);
    return s;
}

const std::vector<TSmileEntry> Smiles = {{":-)", "0"}, {"tf1", "1"}, {"FF", "2"}, {"par", "3"},
                                         {"\\", "4"},  {"{", "5"},   {"00", "6"}, {"A", "missing"}};

std::map<std::string, std::string> Pictures() {
    std::map<std::string, std::string> byPicture;
    for (const auto& s : Smiles)
        if (s.File != "missing")
            byPicture[Bmp(uint8_t(s.File[0]))] = s.Mask;
    return byPicture;
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    static const auto byPicture = Pictures();
    TRichTextBuilder builder(Smiles, [](const std::string& file) -> std::optional<std::string> {
        if (file == "missing")
            return std::nullopt;
        return Bmp(uint8_t(file[0]));
    });
    TRichTextView view;
    view.AppendDocument(builder.Build(input), 0x800000);
    view.AppendDocument(builder.Build("next"), 0x000000);

    // Put each picture's mask back: the result must be the input, with line
    // feeds as line ends and carriage returns (never shown) left out.
    std::string expected;
    for (char c : input)
        if (c != '\r')
            expected += c;
    std::string shown;
    const auto& lines = view.Lines();
    Check(!lines.empty());
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        if (i)
            shown += '\n';
        for (const auto& run : lines[i].Runs) {
            if (run.Kind == TRichRun::TKind::Picture) {
                auto it = byPicture.find(run.Bitmap);
                Check(it != byPicture.end());
                shown += it->second;
            } else {
                shown += run.Text;
                Check(run.Colour == 0x800000);
            }
        }
    }
    Check(shown == expected);
    const auto& last = lines.back().Runs;
    Check(last.size() == 1 && last[0].Text == "next" && last[0].Colour == 0);
    return 0;
}
