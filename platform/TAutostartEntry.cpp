#include "platform/TAutostartEntry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string TAutostartEntry::DefaultPath() {
    std::string base;
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = "/tmp";
    return base + "/autostart/Quorvane.desktop";
}

bool TAutostartEntry::Exists() const {
    std::error_code error;
    return fs::is_regular_file(Path, error);
}

std::string TAutostartEntry::QuoteExecArgument(const std::string& argument) {
    // Inside double quotes the desktop entry rules reserve " ` $ and \, and the
    // value itself escapes \ once more, so a backslash becomes four.
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        else if (c == '\\')
            quoted += "\\\\\\";
        if (c == '\n' || c == '\r')
            continue;
        if (c == '%')
            quoted += '%'; // field codes start with %
        quoted += c;
    }
    return quoted + "\"";
}

std::string TAutostartEntry::Contents(const std::string& executable, const std::string& version) {
    const std::string folder = fs::path(executable).parent_path().string();
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Quorvane\n";
    text += "Comment=Quorvane " + version + "\n";
    text += "Exec=" + QuoteExecArgument(executable) + " /minimize\n";
    text += "Path=" + folder + "\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

bool TAutostartEntry::Create(const std::string& executable, const std::string& version) const {
    std::error_code error;
    fs::create_directories(fs::path(Path).parent_path(), error);
    const std::string temporary = Path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << Contents(executable, version);
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, Path, error);
    if (error) {
        fs::remove(temporary, error);
        return false;
    }
    return true;
}

void TAutostartEntry::Remove() const {
    std::error_code error;
    fs::remove(Path, error);
}
