#include "comm/files/TReceiveFolder.h"

#include "platform/AppPaths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t MaxPart = 255;
constexpr std::size_t MaxDepth = 32;
constexpr unsigned MaxNumbered = 10000;

std::vector<std::string_view> Segments(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t slash = name.find('/', start);
        parts.push_back(name.substr(start, slash - start));
        if (slash == std::string_view::npos)
            return parts;
        start = slash + 1;
    }
}

std::string Home() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/tmp";
}

// XDG_DOWNLOAD_DIR="$HOME/Downloads" in user-dirs.dirs, as xdg-user-dir reads it.
std::string DownloadFolder() {
    std::ifstream in(AppPaths::ConfigHome() + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_DOWNLOAD_DIR=\"";
    while (std::getline(in, line)) {
        if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"')
            continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.rfind("$HOME", 0) == 0)
            value = Home() + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return Home() + "/Downloads";
}

bool MakeFolders(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode);
    std::size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

} // namespace

std::string TReceiveFolder::DefaultFolder() {
    return DownloadFolder() + "/Quorvane";
}

bool TReceiveFolder::SafeName(std::string_view name) {
    if (name.empty() || name.size() > 4096 || name.front() == '/')
        return false;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // No control character (a zero ends a path, a line break lies in a
        // listing) and no backslash, a separator elsewhere.
        if (u < 0x20 || u == 0x7f || c == '\\')
            return false;
    }
    auto parts = Segments(name);
    if (parts.size() > MaxDepth)
        return false;
    for (std::string_view p : parts)
        if (p.empty() || p == "." || p == ".." || p.size() > MaxPart)
            return false;
    return true;
}

std::string TReceiveFolder::Numbered(std::string_view leaf, unsigned n) {
    std::size_t dot = leaf.rfind('.');
    if (dot == 0 || dot == std::string_view::npos)
        dot = leaf.size();
    return std::string(leaf.substr(0, dot)) + " (" + std::to_string(n) + ")" +
           std::string(leaf.substr(dot));
}

std::optional<uint64_t> TReceiveFolder::FreeBytes() const {
    std::string at = Folder;
    struct statvfs fs {};
    while (statvfs(at.c_str(), &fs) != 0) {
        std::size_t slash = at.rfind('/');
        if (slash == std::string::npos || slash == 0)
            return std::nullopt;
        at.resize(slash);
    }
    return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

std::optional<TReceiveFolder::TPartial>
TReceiveFolder::OpenPartial(std::string_view name, std::string_view id, std::string& error) const {
    if (!SafeName(name)) {
        error = "a name that would leave the folder";
        return std::nullopt;
    }
    if (!MakeFolders(Folder)) {
        error = Folder + ": the folder cannot be made";
        return std::nullopt;
    }
    int dir = open(Folder.c_str(), O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    if (dir < 0) {
        error = Folder + ": " + std::strerror(errno);
        return std::nullopt;
    }
    TPartial p;
    auto parts = Segments(name);
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string part(parts[i]);
        if (mkdirat(dir, part.c_str(), 0755) != 0 && errno != EEXIST) {
            error = std::string(name) + ": " + std::strerror(errno);
            close(dir);
            return std::nullopt;
        }
        // O_NOFOLLOW: a folder that is a link (planted there, or sent
        // before) is refused, not entered.
        int next = openat(dir, part.c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC);
        close(dir);
        if (next < 0) {
            error = std::string(name) + ": not a folder of ours";
            return std::nullopt;
        }
        dir = next;
        p.Folders += part + "/";
    }
    p.Leaf = std::string(parts.back());
    p.TempName = ".qvpart-" + std::string(id);
    // O_NONBLOCK: a FIFO planted under the temporary name must not hang us;
    // it is refused below like any other thing that is not a plain file.
    int fd = openat(dir, p.TempName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                    0600);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
        error = std::string(name) + ": the partial file cannot be used";
        if (fd >= 0)
            close(fd);
        close(dir);
        return std::nullopt;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    p.Fd = fd;
    p.DirFd = dir;
    p.Size = static_cast<uint64_t>(st.st_size);
    lseek(fd, 0, SEEK_END);
    return p;
}

std::optional<std::string> TReceiveFolder::Finish(TPartial& p, std::string& error) {
    mode_t mask = umask(0);
    umask(mask);
    fchmod(p.Fd, 0666 & ~mask);
    if (fsync(p.Fd) != 0) {
        error = p.Leaf + ": " + std::strerror(errno);
        return std::nullopt;
    }
    for (unsigned n = 0; n < MaxNumbered; ++n) {
        std::string leaf = n == 0 ? p.Leaf : Numbered(p.Leaf, n);
        if (leaf.size() > MaxPart)
            break;
        // Never over anything that exists, even one made a moment ago.
        if (renameat2(p.DirFd, p.TempName.c_str(), p.DirFd, leaf.c_str(), RENAME_NOREPLACE) == 0) {
            Close(p);
            return p.Folders + leaf;
        }
        if (errno != EEXIST) {
            error = p.Leaf + ": " + std::strerror(errno);
            return std::nullopt;
        }
    }
    error = p.Leaf + ": no free name";
    return std::nullopt;
}

void TReceiveFolder::Close(TPartial& p) {
    if (p.Fd >= 0)
        close(p.Fd);
    if (p.DirFd >= 0)
        close(p.DirFd);
    p.Fd = p.DirFd = -1;
}

void TReceiveFolder::Discard(TPartial& p) {
    if (p.DirFd >= 0)
        unlinkat(p.DirFd, p.TempName.c_str(), 0);
    Close(p);
}
