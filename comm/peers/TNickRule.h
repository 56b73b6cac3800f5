// The one rule for the name this copy shows: which name a nick type stands
// for, and how long a nick may be, wherever it is chosen (the settings at
// start, the options dialog, the terminal's :nick).
#pragma once

#include <cstddef>
#include <string>

class TNickRule {
public:
    // "Rename " and the nick must fit the 1000-byte command text.
    static constexpr size_t MaxLength = 992;

    enum TNickType { ComputerName = 0, Login = 1, Name = 2 };

    // The nick of a nick type: the computer name, the login, or the typed
    // name cut to MaxLength; an unknown type means the computer name.
    static std::string ForType(int nickType, const std::string& computerName,
                               const std::string& login, const std::string& name);
    static std::string Limited(const std::string& nick) { return nick.substr(0, MaxLength); }
};
