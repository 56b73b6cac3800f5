#include "comm/present/TMainFormModel.h"

#include "net/ManagerState.h"

#include <cmath>

int TMainFormModel::TrayIconForState(ManagerState managerState) {
    switch (managerState) {
    case ManagerState::Ringing:
    case ManagerState::TalkingAlias:
        return 7;
    case ManagerState{4}:
    case ManagerState::Talking:
        return 6;
    case ManagerState::Busy:
    case ManagerState::Idle:
        return 8;
    case ManagerState::Speaker:
        return 1;
    case ManagerState::Listener:
        return 5;
    case ManagerState::Absent:
    case ManagerState::Autoresponding:
        return 2;
    case ManagerState::ConferenceOwner:
        return 3;
    case ManagerState::ConferenceMember:
        return 4;
    default:
        return 0;
    }
}

std::string TMainFormModel::CutTrayTip(const std::string& tip) {
    return tip.size() > TrayTipLimit ? tip.substr(0, TrayTipLimit) : tip;
}

uint8_t TMainFormModel::VoiceBaffleForY(int y) {
    if (y < 0)
        y = 0;
    if (y > IndicatorHeight)
        y = IndicatorHeight - 1;
    const double exponent = 2.11 * (70 - y) / 70.0;
    return static_cast<uint8_t>(std::pow(10.0, exponent));
}

std::string TMainFormModel::MainCaption(const std::string& nick) {
    return std::string(BaseCaption) + " [" + nick + "]";
}

std::string TMainFormModel::UserHint(const TUserHintFields& user) {
    auto number = [](uint8_t value) { return std::to_string(static_cast<unsigned>(value)); };
    std::string hint = "Computer Name: " + user.ComputerName + "\n";
    hint += "Login: " + user.Login + "\n";
    hint += "IP: " + user.Address + "\n";
    hint += "OS Ver: " + number(user.OsMajor) + "." + number(user.OsMinor) +
            (user.OsPlatform == 2 ? " (NT)" : " (9x)") + "\n";
    hint += "QV Ver: " + number(user.Version[0]) + "." + number(user.Version[1]) + "." +
            number(user.Version[2]) + "." + number(user.Version[3]);
    // A zero suffix means "none"; appending it would end the text early.
    if (user.VersionSuffix != 0)
        hint += user.VersionSuffix;
    return hint;
}

std::string TMainFormModel::PrivateMessagePrefix(const std::string& rowCaption) {
    return "/msg \"" + rowCaption + "\" ";
}

std::string TMainFormModel::HelpPageFor(const std::string& languageDisplayName) {
    return languageDisplayName == "Russian" ? ".\\Help\\help_ru.html" : ".\\Help\\help_en.html";
}

std::string TMainFormModel::RememberTrayTip(const std::optional<std::string>& tip) {
    if (tip)
        LastTip = CutTrayTip(*tip);
    return LastTip;
}
