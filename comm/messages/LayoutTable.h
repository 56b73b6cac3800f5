#pragma once
// The character that the same key gives in the other keyboard layout (US
// English and Russian, Windows-1251), for the F11 conversion of typed text.

#include <array>
#include <cstdint>
#include <string>

// 0 where a character has no counterpart.
extern const std::array<uint8_t, 256> LayoutTable;

// Converts text[start, start + length) in place; characters without a
// counterpart stay as they are.
void ConvertLayout(std::string& text, size_t start = 0, size_t length = std::string::npos);
