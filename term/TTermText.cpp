#include "term/TTermText.h"

#include "platform/TextCodec.h"

namespace TermText {

std::string Visible(std::string_view cp1251) {
    std::string escaped;
    escaped.reserve(cp1251.size());
    for (char ch : cp1251) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20) {
            escaped.push_back('^');
            escaped.push_back(static_cast<char>(c + 0x40));
        } else if (c == 0x7F) {
            escaped += "^?";
        } else {
            escaped.push_back(ch);
        }
    }
    // Windows-1251 maps every byte from 0x80 up to a printable character
    // (0x98 to U+FFFD), so no C1 control survives the conversion.
    return Cp1251ToUtf8(escaped);
}

} // namespace TermText
