/*
 * Choose asks the given test about each program in order of preference, and InPath has the form of
 * such a test.
 */
#include "comm/present/TMixerCommand.h"

#include <cstdlib>
#include <sstream>
#include <unistd.h>

std::vector<std::string> TMixerCommand::Choose(const TProgramExists& exists) {
    if (exists("pavucontrol"))
        return {"pavucontrol"};
    if (!exists("alsamixer"))
        return {};
    // The mixer draws in a terminal, so one must be found as well; the first hit wins.
    for (const char* terminal : {"x-terminal-emulator", "xterm"})
        if (exists(terminal))
            return {terminal, "-e", "alsamixer"};
    return {};
}

bool TMixerCommand::InPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path)
        return false;
    std::stringstream folders(path);
    std::string folder;
    // An empty PATH element is skipped, not read as the current folder.
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}
