#include "hook/TXKeyTranslator.h"

#include <X11/X.h>
#include <X11/Xproto.h>
#include <cstring>

#include "hook/QuorvaneHook.h"

namespace {

// Keysyms First..Last give VirtualKey, plus the offset when Step is 1.
struct TKeysymRange {
    unsigned long First, Last, VirtualKey, Step;
};

// Named keys; letters and digits are handled by code below.
constexpr TKeysymRange NamedKeys[] = {
    {0xff08, 0xff08, 0x08, 0}, // BackSpace
    {0xff09, 0xff09, 0x09, 0}, // Tab
    {0xff0d, 0xff0d, 0x0d, 0}, // Return
    {0xff1b, 0xff1b, 0x1b, 0}, // Escape
    {0x0020, 0x0020, 0x20, 0}, // space
    {0xffe1, 0xffe2, 0x10, 0}, // Shift_L, Shift_R
    {0xffe3, 0xffe4, 0x11, 0}, // Control_L, Control_R
    {0xffe9, 0xffea, 0x12, 0}, // Alt_L, Alt_R
    {0xffbe, 0xffc9, 0x70, 1}, // F1..F12 -> VK_F1..VK_F12
};

} // namespace

unsigned long TXKeyTranslator::VirtualKeyOf(unsigned long keysym) {
    if (keysym >= 'a' && keysym <= 'z')
        return keysym - 'a' + 'A';
    if ((keysym >= 'A' && keysym <= 'Z') || (keysym >= '0' && keysym <= '9'))
        return keysym;
    for (const TKeysymRange& range : NamedKeys)
        if (keysym >= range.First && keysym <= range.Last)
            return range.VirtualKey + (keysym - range.First) * range.Step;
    return 0;
}

unsigned long TXKeyTranslator::VirtualKeyOfPcKey(std::uint8_t keycode) {
    // The three letter rows of a PC keyboard, each from its first scan code.
    struct TRow {
        std::uint8_t FirstScanCode;
        const char* Letters;
    };
    static constexpr TRow Rows[] = {{0x10, "QWERTYUIOP"}, {0x1e, "ASDFGHJKL"}, {0x2c, "ZXCVBNM"}};
    for (const TRow& row : Rows) {
        int offset = keycode - 8 - row.FirstScanCode;
        if (offset >= 0 && offset < static_cast<int>(std::strlen(row.Letters)))
            return static_cast<unsigned char>(row.Letters[offset]);
    }
    return 0;
}

bool TXKeyTranslator::IsHotKey(unsigned long virtualKey, long flags) {
    const long needed = QV_KEYFLAG_UP | QV_KEYFLAG_CTRL | QV_KEYFLAG_ALT;
    return virtualKey == VirtualKeyN && (flags & needed) == needed;
}

bool TXKeyTranslator::ReadKeyEvent(const unsigned char* data, std::size_t bytes, bool& release,
                                   std::uint8_t& keycode, std::uint16_t& state) {
    if (data == nullptr || bytes < sizeof(xEvent))
        return false;
    xEvent event;
    std::memcpy(&event, data, sizeof event); // the record's data need not be aligned
    int type = event.u.u.type & 0x7f;        // the top bit marks events sent by clients
    if (type != KeyPress && type != KeyRelease)
        return false;
    release = type == KeyRelease;
    keycode = event.u.u.detail;
    state = event.u.keyButtonPointer.state;
    return true;
}

void TXKeyTranslator::SetVirtualKey(std::uint8_t keycode, unsigned long virtualKey) {
    VirtualKeys[keycode] = virtualKey;
}

void TXKeyTranslator::SetModifierMasks(std::uint16_t ctrlMask, std::uint16_t altMask) {
    CtrlMask = ctrlMask;
    AltMask = altMask;
}

TKeyMessage TXKeyTranslator::Translate(bool release, std::uint8_t keycode,
                                       std::uint16_t state) const {
    TKeyMessage message;
    message.VirtualKey = VirtualKeys[keycode];
    long flags = 1; // repeat count
    flags |= static_cast<long>((keycode - 8) & 0xff) << 16;
    if (state & CtrlMask)
        flags |= QV_KEYFLAG_CTRL;
    if (state & AltMask)
        flags |= QV_KEYFLAG_ALT;
    if (release)
        flags |= QV_KEYFLAG_PREVIOUS | QV_KEYFLAG_UP;
    message.Flags = flags;
    return message;
}
