#pragma once
// What the windows hand over for the window-state store and take back when
// it is restored. A window fills the record with its design values before
// LoadWindowState, so every value the store does not hold keeps them.

#include <cstdint>

struct QVFormState {
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    // Translucency track bar, 0..50; 50 is fully opaque.
    std::int32_t Transparency = 50;
};

struct QVWindowState {
    bool EnableTransparency = false; // the options dialog's box
    bool AlwaysOnTop = false;        // the main menu item's ticked state
    QVFormState MainForm;
    QVFormState MessageForm;
    bool ChatMode = false; // the message window's chat panel is visible
};

struct QVDesktopSize {
    std::int32_t Width = 0;
    std::int32_t Height = 0;
};
