/*
 * Builds, writes and removes the desktop entry that starts the program at login. StartOptions
 * filters the current command line, Contents turns the result into the entry's text with each
 * argument passed through QuoteExecArgument, and Create puts that text on disk through a temporary
 * file. The file itself is the only state: Exists looks for it on each call, and Remove deletes
 * it.
 */
#include "platform/TAutostartEntry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

std::string TAutostartEntry::DefaultPath() {
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored and HOME is tried next, so the entry's place never
    // depends on the current folder.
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
        // Two backslashes go before the character: a$b is written as a\\$b, which the value's
        // unescaping turns into a\$b and the unquoting into a$b.
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        else if (c == '\\')
            quoted += "\\\\\\";
        // A line break would end the Exec line and let the rest of the argument be read as another
        // key, so it is dropped.
        if (c == '\n' || c == '\r')
            continue;
        if (c == '%')
            quoted += '%'; // field codes start with %
        quoted += c;
    }
    return quoted + "\"";
}

namespace {

std::string Absolute(const std::string& path, const std::string& cwd) {
    // An empty path stays empty, so an option such as "--appdir=" does not turn into the current
    // folder.
    if (path.empty() || path.front() == '/' || cwd.empty())
        return path;
    return (fs::path(cwd) / path).lexically_normal().string();
}

bool IsFileOption(const std::string& name) {
    return name == "--appdir" || name == "--virtual-in" || name == "--virtual-in-loop" ||
           name == "--virtual-out";
}

} // namespace

std::vector<std::string> TAutostartEntry::StartOptions(const std::vector<std::string>& arguments,
                                                       const std::string& cwd) {
    std::vector<std::string> kept;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "/minimize" || a == "--help" || a == "-h")
            continue;
        // The two-word form is joined into one: with cwd /home/u, "--appdir data" becomes
        // "--appdir=/home/u/data". A last "--appdir" without a value is dropped.
        if (a == "--appdir") {
            if (i + 1 < arguments.size())
                kept.push_back("--appdir=" + Absolute(arguments[++i], cwd));
            continue;
        }
        const auto eq = a.find('=');
        if (eq != std::string::npos && IsFileOption(a.substr(0, eq))) {
            kept.push_back(a.substr(0, eq + 1) + Absolute(a.substr(eq + 1), cwd));
            continue;
        }
        kept.push_back(a);
    }
    return kept;
}

std::string TAutostartEntry::Contents(const std::string& executable, const std::string& version,
                                      const std::vector<std::string>& options) {
    const std::string folder = fs::path(executable).parent_path().string();
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=Quorvane\n";
    text += "Comment=Quorvane " + version + "\n";
    std::string exec = "Exec=" + QuoteExecArgument(executable);
    for (const auto& option : options)
        exec += " " + QuoteExecArgument(option);
    text += exec + " /minimize\n";
    text += std::string("Icon=") + AppId + "\n";
    text += "Path=" + folder + "\n";
    text += "Terminal=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";
    return text;
}

bool TAutostartEntry::Create(const std::string& executable, const std::string& version,
                             const std::vector<std::string>& options) const {
    std::error_code error;
    // An error here needs no check of its own: without the folder the stream below cannot open,
    // and Create returns false.
    fs::create_directories(fs::path(Path).parent_path(), error);
    const std::string temporary = Path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << Contents(executable, version, options);
        // Flushing brings a failed write of buffered text, such as on a full disk, into the stream
        // state before it is tested.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temporary, error);
            return false;
        }
    }
    // The temporary file lies in the same folder, so the rename replaces an older entry in one
    // step and a reader sees either the old text or the new.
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
