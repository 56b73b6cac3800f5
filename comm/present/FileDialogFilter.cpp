/*
 * Splits the filter at its bars, drops pairs with a blank pattern and joins the rest, so
 * "Sound|*.wav;*.mp3" becomes "Sound (*.wav *.mp3)".
 */
#include "comm/present/FileDialogFilter.h"

#include <algorithm>
#include <vector>

namespace {
// Empty fields are kept, so names and patterns stay in step; an empty text gives one empty field.
std::vector<std::string_view> Fields(std::string_view text) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t bar = text.find('|');
        fields.push_back(text.substr(0, bar));
        if (bar == std::string_view::npos)
            return fields;
        text.remove_prefix(bar + 1);
    }
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}
} // namespace

std::string NameFilters(std::string_view windowsFilter) {
    const std::vector<std::string_view> fields = Fields(windowsFilter);
    std::string out;
    for (size_t i = 0; i + 1 < fields.size(); i += 2) {
        std::string patterns(Trimmed(fields[i + 1]));
        if (patterns.empty())
            continue;
        std::replace(patterns.begin(), patterns.end(), ';', ' ');
        const std::string_view name = Trimmed(fields[i]);
        // Tested on the output and not on the index, so a skipped first pair leaves no leading
        // separator.
        if (!out.empty())
            out += ";;";
        out += (name.empty() ? patterns : std::string(name)) + " (" + patterns + ")";
    }
    return out;
}
