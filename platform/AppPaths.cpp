#include "platform/AppPaths.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#ifndef QV_INSTALL_BINDIR
#define QV_INSTALL_BINDIR "/usr/local/bin"
#endif
#ifndef QV_BIN_TO_APPDATA
#define QV_BIN_TO_APPDATA "../share/quorvane"
#endif
#ifndef QV_INSTALL_LIBEXECDIR
#define QV_INSTALL_LIBEXECDIR "/usr/local/libexec/quorvane"
#endif
#ifndef QV_LIBEXEC_TO_APPDATA
#define QV_LIBEXEC_TO_APPDATA "../../share/quorvane"
#endif

namespace {

// Set once from the command line before any thread starts.
std::string& AppDirOverride() {
    // Empty means no override. Being local to the function, the string is made on first use,
    // whatever order other statics start in.
    static std::string dir;
    return dir;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // Device and inode together identify a file, so a symbolic link or another spelling of the
    // same folder still matches.
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

std::string Canonical(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return path;
    std::string out = real;
    std::free(real);
    return out;
}

std::string TrimTrailingSeparators(std::string dir) {
    // Stops at one character so that the root "/" survives.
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
    static constexpr std::array<std::string_view, 4> Folders = {"Languages", "Sounds", "Smiles",
                                                                "Help"};
    for (auto f : Folders) {
        if (f == name)
            return true;
    }
    return false;
}

// True when the relative path lies below a shipped resource folder.
bool IsResourcePath(std::string_view rel) {
    const std::string_view first = rel.substr(0, rel.find('/'));
    // A slash must follow the folder name: "Sounds/Entry.wav" counts, "Sounds" alone and
    // "Smiles.conf" do not.
    return first.size() < rel.size() && IsResourceFolder(first);
}

std::string XdgHome(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    // An empty or relative value is passed over, as it would put the files below the current
    // folder.
    if (value != nullptr && value[0] == '/')
        return TrimTrailingSeparators(value);
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + fallbackBelowHome;
}

// Makes path and the folders above it; only path itself gets mode (a
// folder that exists keeps its own).
bool MakeFolder(const std::string& path, mode_t mode = 0777) {
    if (IsDirectory(path))
        return true;
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolder(path.substr(0, slash)))
        return false;
    return ::mkdir(path.c_str(), mode) == 0 || (errno == EEXIST && IsDirectory(path));
}

// The data folder of the install rules, seen from either program's folder;
// empty when the folder is not laid out that way.
std::string InstalledDataFrom(const std::string& programDir) {
    for (const char* relative : {QV_BIN_TO_APPDATA, QV_LIBEXEC_TO_APPDATA}) {
        const std::string data = AppPaths::Join(programDir, relative);
        if (IsDirectory(AppPaths::Join(data, "Languages")))
            return Canonical(data);
    }
    return "";
}

std::vector<std::string> UserDirs() {
    // Resolve searches these in order and puts a file found nowhere in the first. The two can
    // differ only for an installed copy without an override, so a duplicate is left out.
    std::vector<std::string> dirs{AppPaths::AppDir()};
    const std::string data = AppPaths::UserDataDir();
    if (data != dirs.front())
        dirs.push_back(data);
    return dirs;
}

} // namespace

std::string AppPaths::ExecutableDir() {
    std::string buf(4096, '\0');
    // readlink writes no terminating zero and returns the length, so the buffer is cut to n below.
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return ".";
    buf.resize(static_cast<std::size_t>(n));
    const auto slash = buf.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : buf.substr(0, slash);
}

std::string AppPaths::ConfigHome() {
    return XdgHome("XDG_CONFIG_HOME", "/.config");
}

std::string AppPaths::DataHome() {
    return XdgHome("XDG_DATA_HOME", "/.local/share");
}

bool AppPaths::Installed() {
    return InstalledAt(ExecutableDir());
}

bool AppPaths::InstalledAt(const std::string& programDir) {
    // Root may write every folder of an installed copy, so the folders the
    // install rules chose decide before the write test does.
    if (SameFile(programDir, QV_INSTALL_BINDIR) || SameFile(programDir, QV_INSTALL_LIBEXECDIR))
        return true;
    // The install rules' layout, wherever the tree was moved to.
    if (!Exists(Join(programDir, "Languages")) && !InstalledDataFrom(programDir).empty())
        return true;
    // A folder the user cannot write is no place for the user's settings.
    return ::access(programDir.c_str(), W_OK) != 0;
}

std::string AppPaths::DataDir() {
    return DataDirFor(ExecutableDir());
}

std::string AppPaths::DataDirFor(const std::string& programDir) {
    if (IsDirectory(Join(programDir, "Languages")))
        return programDir;
    const std::string installed = InstalledDataFrom(programDir);
    return installed.empty() ? programDir : installed;
}

std::string AppPaths::AppDir() {
    const std::string& dir = AppDirOverride();
    if (!dir.empty())
        return dir;
    return Installed() ? Join(ConfigHome(), "Quorvane") : ExecutableDir();
}

void AppPaths::SetAppDir(std::string_view dir) {
    std::string native = ToNativeSeparators(dir);
    // Anchor a relative folder now, so later changes of the current folder
    // cannot move the settings.
    if (!native.empty() && native.front() != '/') {
        std::string cwd(4096, '\0');
        if (::getcwd(cwd.data(), cwd.size()) != nullptr) {
            // Cuts the buffer at the zero getcwd wrote. With /work as the current folder, ".\cfg\"
            // ends up as "/work/cfg".
            cwd.resize(std::char_traits<char>::length(cwd.c_str()));
            native = Join(cwd, StripDotPrefix(native));
        }
    }
    AppDirOverride() = TrimTrailingSeparators(native);
}

std::string AppPaths::UserDataDir() {
    if (AppDirOverride().empty() && Installed())
        return Join(DataHome(), "Quorvane");
    return AppDir();
}

bool AppPaths::PrepareUserFolders() {
    if (!AppDirOverride().empty() || !Installed())
        return true;
    const std::string app = AppDir();
    // The messages log holds private messages.
    return MakeFolder(app) && MakeFolder(Join(app, "Logs"), 0700);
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
    // Leading slashes go, so "/a/" and "/b" give "/a/b". An empty dir leaves just the relative
    // path, without a slash that would make it absolute.
    while (!relative.empty() && relative.front() == '/')
        relative.remove_prefix(1);
    if (out.empty())
        return std::string(relative);
    if (out.back() != '/')
        out += '/';
    out += relative;
    return out;
}

std::string AppPaths::Resolve(std::string_view stored, const std::vector<std::string>& userDirs,
                              std::string_view dataDir) {
    const std::string native = ToNativeSeparators(stored);
    if (native.empty() || native.front() == '/')
        return native;
    const std::string_view rel = StripDotPrefix(native);
    const std::string first = userDirs.empty() ? std::string() : userDirs.front();
    if (!IsResourcePath(rel))
        return Join(first, rel);
    // File by file: a user who recorded one sound still hears the shipped
    // others.
    for (const auto& dir : userDirs) {
        std::string candidate = Join(dir, rel);
        if (Exists(candidate))
            return candidate;
    }
    if (!dataDir.empty()) {
        std::string shared = Join(dataDir, rel);
        if (Exists(shared))
            return shared;
    }
    return Join(first, rel);
}

std::string AppPaths::Resolve(std::string_view stored, std::string_view appDir,
                              std::string_view fallbackDir) {
    return Resolve(stored, std::vector<std::string>{std::string(appDir)}, fallbackDir);
}

std::string AppPaths::Resolve(std::string_view stored) {
    return Resolve(stored, UserDirs(), DataDir());
}

std::string AppPaths::WritePath(std::string_view stored) {
    const std::string native = ToNativeSeparators(stored);
    if (native.empty() || native.front() == '/')
        return native;
    const std::string_view rel = StripDotPrefix(native);
    // Unlike Resolve, this does not look at which files exist, so a new recording goes to the
    // user's folder even when a shipped sound has the same name.
    return Join(IsResourcePath(rel) ? UserDataDir() : AppDir(), rel);
}

std::string AppPaths::PrepareWrite(std::string_view stored) {
    std::string path = WritePath(stored);
    // A file directly below the root, or without a folder part, needs no folder made.
    const auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolder(path.substr(0, slash)))
        return "";
    return path;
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
    // Looks in AppDir and DataDir only; unlike Resolve, it does not search UserDataDir when that
    // is a separate folder.
    return Resource(name, AppDir(), DataDir());
}
