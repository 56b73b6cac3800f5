// The tray icon as the core drives it; the Qt window and the terminal each
// implement it.
#pragma once

#include <optional>
#include <string>

enum class TrayAction { Add, Modify, Delete };

class ITrayView {
public:
    virtual ~ITrayView() = default;
    // image: index into the main image list (-1: the application icon).
    // Without a tip the last one is kept. Texts are Windows-1251.
    virtual void SetTrayIcon(TrayAction action, int image,
                             const std::optional<std::string>& tip) = 0;
};
