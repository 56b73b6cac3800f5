#include "net/TExtensionHello.h"

#include <charconv>
#include <vector>

namespace {

constexpr std::string_view AskText = "ask";
constexpr std::string_view AnswerText = "answer";
constexpr std::size_t MaxVersion = 255;

// A decimal of 1..max without a sign or a leading zero.
std::optional<unsigned> Decimal(std::string_view text, unsigned max) {
    if (text.empty() || text.size() > 5 || text[0] == '0')
        return std::nullopt;
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

// Fields split at single spaces; an empty field (two spaces, a space at
// either end) makes the whole datagram unreadable.
std::optional<std::vector<std::string_view>> Fields(std::string_view text) {
    std::vector<std::string_view> fields;
    while (true) {
        std::size_t space = text.find(' ');
        std::string_view field = text.substr(0, space);
        if (field.empty())
            return std::nullopt;
        fields.push_back(field);
        if (space == std::string_view::npos)
            return fields;
        text.remove_prefix(space + 1);
    }
}

} // namespace

bool TExtensionHello::IsLowerHex(std::string_view text, std::size_t digits) {
    if (text.size() != digits)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::string TExtensionHello::Build() const {
    std::string out(Word);
    out += ' ';
    out += std::to_string(Version);
    out += ' ';
    out += Answer ? AnswerText : AskText;
    out += ' ';
    out += std::to_string(Port);
    out += ' ';
    out += Key;
    out += ' ';
    out += Instance;
    return out;
}

std::optional<TExtensionHello> TExtensionHello::Parse(std::string_view bytes) {
    if (!bytes.starts_with(Word) || bytes.size() < Word.size() + 1 || bytes[Word.size()] != ' ')
        return std::nullopt;
    // Printable ASCII only: no zero, no line break, nothing above 0x7e.
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7e)
            return std::nullopt;
    }
    auto fields = Fields(bytes.substr(Word.size() + 1));
    if (!fields || fields->size() < 5)
        return std::nullopt;
    const auto& f = *fields;
    TExtensionHello hello;
    auto version = Decimal(f[0], MaxVersion);
    auto port = Decimal(f[2], 65535);
    if (!version || !port || (f[1] != AskText && f[1] != AnswerText) ||
        !IsLowerHex(f[3], KeyDigits) || !IsLowerHex(f[4], InstanceDigits))
        return std::nullopt;
    // A version 1 hello has exactly these fields; a later one may add more.
    if (*version == 1 && f.size() != 5)
        return std::nullopt;
    hello.Version = *version;
    hello.Answer = f[1] == AnswerText;
    hello.Port = static_cast<uint16_t>(*port);
    hello.Key = std::string(f[3]);
    hello.Instance = std::string(f[4]);
    return hello;
}
