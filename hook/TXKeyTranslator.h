// Turns a raw X key event (keycode and modifier state as the server recorded
// it) into the virtual-key code and flags that KeyboardHook receives, and
// decides whether such a key is the hot key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

struct TKeyMessage {
    int Code = 0;
    unsigned long VirtualKey = 0;
    long Flags = 0;
};

class TXKeyTranslator {
public:
    static constexpr unsigned long VirtualKeyN = 78;

    // Windows virtual-key code of an X keysym; 0 for keys we do not name.
    static unsigned long VirtualKeyOf(unsigned long keysym);
    // The virtual-key code of a letter key by its place on a PC keyboard
    // (X keycode = scan code + 8), as Windows keeps them under layouts
    // without Latin letters; 0 for other keys.
    static unsigned long VirtualKeyOfPcKey(std::uint8_t keycode);
    // Ctrl+Alt+N being released.
    static bool IsHotKey(unsigned long virtualKey, long flags);

    // Reads a key press or release from recorded X protocol data (one event
    // record); false for anything else or too little data.
    static bool ReadKeyEvent(const unsigned char* data, std::size_t bytes, bool& release,
                             std::uint8_t& keycode, std::uint16_t& state);

    void SetVirtualKey(std::uint8_t keycode, unsigned long virtualKey);
    // X modifier masks (bits of the event state) that mean Ctrl and Alt.
    void SetModifierMasks(std::uint16_t ctrlMask, std::uint16_t altMask);
    TKeyMessage Translate(bool release, std::uint8_t keycode, std::uint16_t state) const;

private:
    std::array<unsigned long, 256> VirtualKeys{};
    std::uint16_t CtrlMask = 1 << 2; // ControlMask
    std::uint16_t AltMask = 1 << 3;  // Mod1Mask
};
