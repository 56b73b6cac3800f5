#include "comm/messages/UrlsInText.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::array<std::string_view, 5> Prefixes = {"http://", "https://", "ftp://",
                                                      "mailto:", "www."};

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The prefix must be in lower case, as only the text's characters are folded.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != prefix[i])
            return false;
    return true;
}

bool EndsLink(char c) {
    // Unsigned, so that UTF-8 bytes from 0x80 are not taken for control characters where char is
    // signed.
    const auto u = uint8_t(c);
    return u <= 0x20 || u == 0x7F || c == '"' || c == '<' || c == '>' || c == '\'' || c == '`';
}

bool IsTrailingPunctuation(char c) {
    return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')' ||
           c == ']';
}

bool IsWordChar(char c) {
    const auto u = uint8_t(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || u >= 0x80;
}

} // namespace

std::vector<TLinkSpan> FindLinks(std::string_view text) {
    std::vector<TLinkSpan> links;
    size_t i = 0;
    while (i < text.size()) {
        std::string_view prefix;
        // A prefix inside a word starts no link, so "awww.b" is passed over.
        if (i == 0 || !IsWordChar(text[i - 1]))
            for (std::string_view p : Prefixes)
                if (StartsWithNoCase(text.substr(i), p)) {
                    prefix = p;
                    break;
                }
        if (prefix.empty()) {
            ++i;
            continue;
        }
        size_t end = i + prefix.size();
        while (end < text.size() && !EndsLink(text[end]))
            ++end;
        while (end > i + prefix.size() && IsTrailingPunctuation(text[end - 1]))
            --end;
        // A prefix with nothing after it is no link.
        if (end > i + prefix.size())
            links.push_back({i, end - i});
        i = end > i ? end : i + 1;
    }
    return links;
}

std::string LinkTarget(std::string_view shown) {
    if (StartsWithNoCase(shown, "www."))
        return "http://" + std::string(shown);
    return std::string(shown);
}

bool IsOpenableLink(std::string_view url) {
    for (char c : url)
        if (EndsLink(c))
            return false;
    for (std::string_view p : {"http://", "https://", "ftp://", "mailto:"})
        if (StartsWithNoCase(url, p))
            return url.size() > p.size();
    return false;
}
