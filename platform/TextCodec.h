#pragma once
// Conversions between the 8-bit Windows-1251 text that the program keeps on
// the wire and in its files, and the UTF-8 that Qt and the terminal expect.

#include <string>
#include <string_view>

// Every byte maps to exactly one character; the one unassigned byte (0x98)
// becomes U+FFFD so that no input is dropped silently.
std::string Cp1251ToUtf8(std::string_view text);

// Characters that Windows-1251 cannot hold, and malformed UTF-8 sequences,
// become "?" (one per character or per bad byte).
std::string Utf8ToCp1251(std::string_view text);
