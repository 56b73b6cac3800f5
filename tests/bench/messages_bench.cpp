// One chat line into the transcript: its shown lines built with the shipped
// emoticon table. A full 2000-character line must stay far below the time a
// person notices.

#include "comm/messages/TRichTextBuilder.h"
#include "comm/messages/TRichTextView.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty string, not an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TRichTextBuilder ShippedBuilder() {
    std::vector<TSmileEntry> smiles = {
        {":)", "smile.bmp"},   {":-)", "smile.bmp"},   {":(", "sad.bmp"},
        {":-(", "sad.bmp"},    {";)", "wink.bmp"},     {";-)", "wink.bmp"},
        {":D", "grin.bmp"},    {":-D", "grin.bmp"},    {":P", "tongue.bmp"},
        {":-P", "tongue.bmp"}, {":O", "surprise.bmp"}, {":-O", "surprise.bmp"}};
    const std::string dir = QV_SMILES_DIR;
    // The lambda holds its own copy of dir, because a reference would dangle once this function
    // returns.
    return TRichTextBuilder(smiles, [dir](const std::string& f) -> std::optional<std::string> {
        std::string bytes = ReadFile(dir + "/" + f);
        // A missing or empty image becomes nullopt, so the builder never gets empty bytes as a
        // picture.
        if (bytes.empty())
            return std::nullopt;
        return bytes;
    });
}

std::string Line(bool withSmiles) {
    std::string text;
    // Braces and backslashes are RTF syntax, so both variants exercise escaping. The smiley piece
    // has 21 characters: 96 copies make 2016, cut to 2000 below.
    while (text.size() < 2000)
        text += withSmiles ? "word {x} \\ :-) ;) :D " : "word {x} \\ plain text ";
    return text.substr(0, 2000);
}

void BM_AppendRichText(benchmark::State& state) {
    const auto builder = ShippedBuilder();
    const std::string text = Line(state.range(0) != 0);
    for (auto _ : state) {
        TRichTextView view;
        view.AppendDocument(builder.Build(text), 0x800000);
        benchmark::DoNotOptimize(view.Lines().data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_AppendRichText)->Arg(0)->Arg(1)->ArgName("smiles");

} // namespace

BENCHMARK_MAIN();
