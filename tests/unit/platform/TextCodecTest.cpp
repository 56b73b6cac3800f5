/*
 * Checks the conversion between Windows-1251 and UTF-8 with tables of pairs and a walk over the
 * byte values, both for text that must survive unchanged and for input that has no counterpart.
 */
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(TextCodec, ConvertsBothWays) {
    struct {
        std::string cp1251, utf8;
    } cases[] = {
        {"plain ASCII 123", "plain ASCII 123"},
        {"\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
        {"\xA8\xB8", "Ёё"},
        {"\x80\x90\xAA\xBA\xAF\xBF\xB2\xB3\xA5\xB4", "ЂђЄєЇїІіҐґ"},
        {"\x88\xB9\x99\x85\x96\x97", "€№™…–—"},
        {"\xAB\xBB\x93\x94\xA0", "«»“”\u00A0"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Cp1251ToUtf8(c.cp1251), c.utf8);
        EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251);
    }
}

TEST(TextCodec, EveryAssignedByteRoundTrips) {
    for (int b = 0; b < 256; ++b) {
        // 0x98 is the one byte Windows-1251 leaves unassigned, so it cannot come back; it decodes
        // to U+FFFD, as checked after the loop.
        if (b == 0x98)
            continue;
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(one)), one) << b;
    }
    EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xEF\xBF\xBD");
}

TEST(TextCodec, UnmappableAndMalformedBecomeQuestionMarks) {
    // A broken sequence costs one mark for each rejected byte and reading resumes at the next one:
    // C3 78 gives "?x". A valid character without a counterpart gives one mark however many bytes
    // it has, as the four-byte emoji shows.
    struct {
        std::string utf8, cp1251;
    } cases[] = {
        {"日本", "??"},          {"a😀b", "a?b"}, {"Ä", "?"}, {"\xFF", "?"}, // never valid in UTF-8
        {"\xC3", "?"},                                                      // cut short at the end
        {"\xC3x", "?x"},                                                    // continuation missing
        {"\xC0\xAF", "??"},                                                 // overlong "/"
        {"\xED\xA0\x80", "???"},                                            // surrogate
        {"\x80", "?"}, // stray continuation byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251) << c.utf8;
}

} // namespace
