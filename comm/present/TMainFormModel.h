#pragma once
#include "net/ManagerState.h"

#include <cstdint>
#include <optional>
#include <string>

// What a peer's row hint shows: the unsigned bytes of the peer record.
struct TUserHintFields {
    std::string ComputerName;
    std::string Login;
    std::string Address;
    uint8_t OsMajor = 0;
    uint8_t OsMinor = 0;
    uint8_t OsPlatform = 0;
    uint8_t Version[4] = {0, 0, 0, 0};
    char VersionSuffix = 0;
};

// The main window's own rules, kept apart from the widgets so that they can
// be checked without a display. Texts are 8-bit (Windows-1251).
class TMainFormModel {
public:
    static constexpr int MinTrackWidth = 284;
    static constexpr int TrayTipLimit = 63;
    static constexpr int IndicatorHeight = 69;
    static constexpr const char* BaseCaption = "Quorvane Free";

    static int MinTrackHeight(bool multiLineEntry) { return multiLineEntry ? 200 : 180; }

    // The tray picture (an index into the 18 list images) for the local state.
    static int TrayIconForState(ManagerState managerState);

    // The tray keeps at most 63 characters of its tip.
    static std::string CutTrayTip(const std::string& tip);

    // The incoming indicator sets the noise gate threshold from the height of a
    // click: the top gives 128 and the value halves about every 10 pixels.
    static uint8_t VoiceBaffleForY(int y);

    static std::string MainCaption(const std::string& nick);

    static std::string UserHint(const TUserHintFields& user);

    // The message entry pre-filled by the context menu's "Message" item.
    static std::string PrivateMessagePrefix(const std::string& rowCaption);

    // Help pages: the Russian one only for the language named exactly "Russian".
    static std::string HelpPageFor(const std::string& languageDisplayName);

    static int AbsenceTrayImage(bool absent) { return absent ? 2 : 8; }

    // The tray remembers its tip: a change without a tip keeps the last one.
    std::string RememberTrayTip(const std::optional<std::string>& tip);
    const std::string& LastTrayTip() const { return LastTip; }

private:
    std::string LastTip;
};
