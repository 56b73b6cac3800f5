#pragma once
#include <functional>
#include <string>
#include <vector>

// The "Mixer" command starts the desktop's volume control: pavucontrol where
// it is installed, else alsamixer in a terminal.
class TMixerCommand {
public:
    using TProgramExists = std::function<bool(const std::string&)>;

    // The argument vector to start, or empty when no mixer program is found.
    static std::vector<std::string> Choose(const TProgramExists& exists);
    // Looks a program name up in PATH.
    static bool InPath(const std::string& program);
};
