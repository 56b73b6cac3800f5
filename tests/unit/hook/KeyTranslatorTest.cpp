/*
 * Checks how X11 key events become Windows-style key messages, and which message counts as the
 * Ctrl+Alt+N hot key. ReadKeyEvent unpacks raw event bytes, Translate combines keycode and
 * modifier state into a virtual key and flags, and IsHotKey judges the result. A translator must
 * first be given its key mapping and modifier masks; the other functions are static and need no
 * setup.
 */
#include <gtest/gtest.h>

#include <X11/X.h>
#include <X11/Xproto.h>
#include <X11/keysym.h>

#include <cstring>

#include "hook/QuorvaneHook.h"
#include "hook/TXKeyTranslator.h"

namespace {

// Both cases of a letter give its uppercase code, so n and N are 78, and left and right modifiers
// share one code. Keysyms without a mapping here, such as a Cyrillic letter, give 0.
TEST(XKeyTranslator, VirtualKeysOfKeysyms) {
    struct Case {
        unsigned long keysym, virtualKey;
    };
    const Case cases[] = {
        {XK_n, 78},       {XK_N, 78},       {XK_a, 'A'},          {XK_z, 'Z'},
        {XK_0, '0'},      {XK_9, '9'},      {XK_Control_L, 0x11}, {XK_Control_R, 0x11},
        {XK_Alt_L, 0x12}, {XK_Alt_R, 0x12}, {XK_Shift_L, 0x10},   {XK_Return, 0x0d},
        {XK_F1, 0x70},    {XK_F12, 0x7b},   {XK_Cyrillic_te, 0},  {XK_Super_L, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TXKeyTranslator::VirtualKeyOf(c.keysym), c.virtualKey) << std::hex << c.keysym;
}

// Works from the key's position, so it needs no Latin keysym. The cases take the ends of the three
// letter rows, 24 to 33, 38 to 46 and 52 to 58, and the keycodes just outside them, which must
// give 0.
TEST(XKeyTranslator, LettersByTheirPlaceOnAPcKeyboard) {
    struct Case {
        std::uint8_t keycode;
        unsigned long virtualKey;
    };
    const Case cases[] = {{57, 'N'}, {24, 'Q'}, {33, 'P'}, {38, 'A'}, {46, 'L'},
                          {52, 'Z'}, {58, 'M'}, {23, 0},   {34, 0},   {47, 0},
                          {59, 0},   {0, 0},    {255, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(TXKeyTranslator::VirtualKeyOfPcKey(c.keycode), c.virtualKey) << int(c.keycode);
}

TEST(XKeyTranslator, ModifiersComeFromTheEventState) {
    TXKeyTranslator translator;
    constexpr std::uint8_t KeycodeN = 57;
    translator.SetVirtualKey(KeycodeN, 78);
    translator.SetModifierMasks(1 << 2, 1 << 3);
    struct Case {
        bool release;
        std::uint16_t state;
        long flags;
        bool hotKey;
    };
    // A release reports the key as previously down as well as going up, so both bits are expected
    // together.
    const long up = QV_KEYFLAG_UP | QV_KEYFLAG_PREVIOUS;
    // The hot key fires on release with Ctrl and Alt both held. Shift (bit 0) and bit 4 in the
    // second case must not disturb it, and the press in the third case must not trigger it.
    const Case cases[] = {
        {true, (1 << 2) | (1 << 3), up | QV_KEYFLAG_CTRL | QV_KEYFLAG_ALT, true},
        {true, (1 << 2) | (1 << 3) | 1 | (1 << 4), up | QV_KEYFLAG_CTRL | QV_KEYFLAG_ALT, true},
        {false, (1 << 2) | (1 << 3), QV_KEYFLAG_CTRL | QV_KEYFLAG_ALT, false},
        {true, 1 << 2, up | QV_KEYFLAG_CTRL, false},
        {true, 1 << 3, up | QV_KEYFLAG_ALT, false},
        {true, 0, up, false},
        {true, (1 << 2) | (1 << 6), up | QV_KEYFLAG_CTRL, false}, // Super is not Alt
    };
    for (const Case& c : cases) {
        TKeyMessage message = translator.Translate(c.release, KeycodeN, c.state);
        EXPECT_EQ(message.Code, 0);
        EXPECT_EQ(message.VirtualKey, 78u);
        // Repeat count 1 and the scan code (keycode - 8) ride along.
        EXPECT_EQ(message.Flags, c.flags | 1 | (long{KeycodeN - 8} << 16)) << std::hex << c.state;
        EXPECT_EQ(TXKeyTranslator::IsHotKey(message.VirtualKey, message.Flags), c.hotKey)
            << std::hex << c.state;
    }
}

// 77 and 79 are the neighbours of N, and 110 is the character code of a lowercase n, which is not
// its virtual key.
TEST(XKeyTranslator, OnlyNIsTheHotKey) {
    const long all = QV_KEYFLAG_UP | QV_KEYFLAG_CTRL | QV_KEYFLAG_ALT;
    EXPECT_TRUE(TXKeyTranslator::IsHotKey(78, all));
    for (unsigned long vk : {0ul, 77ul, 79ul, 110ul, 0x11ul})
        EXPECT_FALSE(TXKeyTranslator::IsHotKey(vk, all)) << vk;
    // Unmapped keycodes translate to no key at all.
    TXKeyTranslator translator;
    EXPECT_EQ(translator.Translate(true, 200, 0xc).VirtualKey, 0u);
}

// The Alt bit comes from SetModifierMasks and is not fixed to Mod1: after the move, bit 5 counts
// as Alt and bit 3 no longer does.
TEST(XKeyTranslator, AltFoundOnAnotherModifier) {
    TXKeyTranslator translator;
    translator.SetVirtualKey(57, 78);
    translator.SetModifierMasks(1 << 2, 1 << 5); // Alt moved to Mod3
    EXPECT_TRUE(
        TXKeyTranslator::IsHotKey(78, translator.Translate(true, 57, (1 << 2) | (1 << 5)).Flags));
    EXPECT_FALSE(
        TXKeyTranslator::IsHotKey(78, translator.Translate(true, 57, (1 << 2) | (1 << 3)).Flags));
}

// The high bit of the type marks an event sent by a client and must be masked off before
// comparing. Data longer than one xEvent is accepted, one byte less is refused.
TEST(XKeyTranslator, ReadsKeyEventsFromRecordedData) {
    struct Case {
        std::uint8_t type;
        std::size_t bytes;
        bool read, release;
    };
    const Case cases[] = {
        {KeyPress, sizeof(xEvent), true, false},
        {KeyRelease, sizeof(xEvent), true, true},
        {KeyRelease | 0x80, sizeof(xEvent), true, true}, // sent by a client
        {KeyRelease, sizeof(xEvent) + 4, true, true},
        {KeyRelease, sizeof(xEvent) - 1, false, false},
        {ButtonPress, sizeof(xEvent), false, false},
        {MotionNotify, sizeof(xEvent), false, false},
    };
    for (const Case& c : cases) {
        // Eight spare bytes cover the shift by one and the longest case, which claims four bytes
        // beyond the event.
        unsigned char data[sizeof(xEvent) + 8] = {};
        xEvent event{};
        event.u.u.type = c.type;
        event.u.u.detail = 57;
        event.u.keyButtonPointer.state = 0x0c;
        std::memcpy(data + 1, &event, sizeof event); // unaligned on purpose
        bool release = false;
        std::uint8_t keycode = 0;
        std::uint16_t state = 0;
        ASSERT_EQ(TXKeyTranslator::ReadKeyEvent(data + 1, c.bytes, release, keycode, state), c.read)
            << int(c.type) << " " << c.bytes;
        if (c.read) {
            EXPECT_EQ(release, c.release);
            EXPECT_EQ(keycode, 57);
            EXPECT_EQ(state, 0x0c);
        }
    }
    // Left unset, since a failed read gives no values to look at; the null pointer must be refused
    // despite the length of 64.
    bool release;
    std::uint8_t keycode;
    std::uint16_t state;
    EXPECT_FALSE(TXKeyTranslator::ReadKeyEvent(nullptr, 64, release, keycode, state));
}

} // namespace
