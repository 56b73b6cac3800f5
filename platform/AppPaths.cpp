#include "platform/AppPaths.h"

#include <array>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Set once from the command line before any thread starts.
std::string& AppDirOverride() {
    static std::string dir;
    return dir;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

std::string TrimTrailingSeparators(std::string dir) {
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

// "./Sounds/Entry.wav" -> "Sounds/Entry.wav"
std::string_view StripDotPrefix(std::string_view rel) {
    while (rel.size() >= 2 && rel[0] == '.' && rel[1] == '/') {
        rel.remove_prefix(2);
        while (!rel.empty() && rel.front() == '/')
            rel.remove_prefix(1);
    }
    return rel;
}

bool IsResourceFolder(std::string_view name) {
    static constexpr std::array<std::string_view, 4> kFolders = {"Languages", "Sounds", "Smiles",
                                                                 "Help"};
    for (auto f : kFolders) {
        if (f == name)
            return true;
    }
    return false;
}

} // namespace

std::string AppPaths::ExecutableDir() {
    std::string buf(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return ".";
    buf.resize(static_cast<std::size_t>(n));
    const auto slash = buf.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : buf.substr(0, slash);
}

std::string AppPaths::AppDir() {
    const std::string& dir = AppDirOverride();
    return dir.empty() ? ExecutableDir() : dir;
}

void AppPaths::SetAppDir(std::string_view dir) {
    std::string native = ToNativeSeparators(dir);
    // Anchor a relative folder now, so later changes of the current folder
    // cannot move the settings.
    if (!native.empty() && native.front() != '/') {
        std::string cwd(4096, '\0');
        if (::getcwd(cwd.data(), cwd.size()) != nullptr) {
            cwd.resize(std::char_traits<char>::length(cwd.c_str()));
            native = Join(cwd, StripDotPrefix(native));
        }
    }
    AppDirOverride() = TrimTrailingSeparators(native);
}

std::string AppPaths::ToNativeSeparators(std::string_view stored) {
    std::string out(stored);
    for (char& c : out) {
        if (c == '\\')
            c = '/';
    }
    return out;
}

std::string AppPaths::Join(std::string_view dir, std::string_view relative) {
    std::string out(dir);
    while (!relative.empty() && relative.front() == '/')
        relative.remove_prefix(1);
    if (out.empty())
        return std::string(relative);
    if (out.back() != '/')
        out += '/';
    out += relative;
    return out;
}

std::string AppPaths::Resolve(std::string_view stored, std::string_view appDir,
                              std::string_view fallbackDir) {
    const std::string native = ToNativeSeparators(stored);
    if (native.empty() || native.front() == '/')
        return native;
    const std::string_view rel = StripDotPrefix(native);
    const std::string_view first = rel.substr(0, rel.find('/'));
    if (first.size() < rel.size() && IsResourceFolder(first) && !fallbackDir.empty() &&
        !Exists(Join(appDir, first)) && Exists(Join(fallbackDir, first))) {
        return Join(fallbackDir, rel);
    }
    return Join(appDir, rel);
}

std::string AppPaths::Resolve(std::string_view stored) {
    return Resolve(stored, AppDir(), ExecutableDir());
}

std::string AppPaths::Resource(std::string_view name, std::string_view appDir,
                               std::string_view fallbackDir) {
    std::string inApp = Join(appDir, name);
    if (Exists(inApp) || fallbackDir.empty())
        return inApp;
    std::string inFallback = Join(fallbackDir, name);
    return Exists(inFallback) ? inFallback : inApp;
}

std::string AppPaths::Resource(std::string_view name) {
    return Resource(name, AppDir(), ExecutableDir());
}
