#include "settings/TConfigFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char CtrlZ = 26;

// What a text-mode read yields: CR bytes dropped, the content ending at the
// first Ctrl-Z or NUL.
std::string TextModeContent(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (char c : raw) {
        if (c == CtrlZ || c == '\0')
            break;
        if (c != '\r')
            out += c;
    }
    return out;
}

// True when text-mode reading stopped before the end with text left behind
// it; NUL and Ctrl-Z padding after the stop loses nothing.
bool StoppedEarly(std::string_view raw) {
    std::size_t stop = 0;
    while (stop < raw.size() && raw[stop] != CtrlZ && raw[stop] != '\0')
        ++stop;
    for (std::size_t i = stop; i < raw.size(); ++i) {
        if (raw[i] != CtrlZ && raw[i] != '\0')
            return true;
    }
    return false;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decimal text-to-long: leading white space, an optional sign, digits, and
// stop at the first other character. Out-of-range values saturate.
std::int32_t ParseLong(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT32_MAX) + 1)
            value = static_cast<long long>(INT32_MAX) + 1;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        value = INT32_MAX;
    return static_cast<std::int32_t>(value);
}

// Reads a regular file; folders, devices and read errors give false.
bool ReadWholeFile(const std::string& fileName, std::string& out) {
    // Non-blocking, so that a FIFO in the file's place cannot stall the
    // start; anything but a regular file is refused below.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            ok = errno == EINTR;
            continue;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// The file a save of path writes: the file a symbolic link leads to, so the
// link keeps pointing at it. A link that leads to no file (dangling, or a
// loop), and anything but a regular file, are refused rather than replaced.
bool SaveTarget(const std::string& path, std::string& target, int& error) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0) {
        error = errno == ENOENT ? 0 : errno;
        target = path;
        return error == 0; // a new file
    }
    if (S_ISLNK(link.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real == nullptr) {
            error = errno;
            return false;
        }
        target = real;
        std::free(real);
    } else {
        target = path;
    }
    struct stat st {};
    if (::stat(target.c_str(), &st) != 0) {
        error = errno;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // A file the user made read-only stays as it is, also for root, to
    // whom access() would allow anything.
    if (::access(target.c_str(), W_OK) != 0 || (st.st_mode & 0222) == 0) {
        error = EACCES;
        return false;
    }
    return true;
}

// "Quorvane.conf.tmp-PID-N" of fileName: the PID, or 0 when name is no such
// temporary.
pid_t TemporaryOwner(const std::string& name, const std::string& base) {
    const std::string prefix = base + ".tmp-";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return 0;
    std::size_t i = prefix.size();
    long long pid = 0;
    const std::size_t digits = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && pid < INT_MAX)
        pid = pid * 10 + (name[i++] - '0');
    if (i == digits || i >= name.size() || name[i] != '-' || pid <= 0 || pid >= INT_MAX)
        return 0;
    for (++i; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
    }
    return static_cast<pid_t>(pid);
}

// Creates a fresh file beside target, readable by its owner alone: the
// settings hold the user's choices and nick. Save gives it the replaced
// file's mode when there is one.
int CreateTempBeside(const std::string& target, std::string& tempName) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = target + ".tmp-" + std::to_string(::getpid()) + "-" +
                   std::to_string(counter.fetch_add(1));
        const int fd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

TConfigFile::TConfigFile(const std::string& fileName) {
    std::string raw;
    if (ReadWholeFile(fileName, raw))
        Parse(TextModeContent(raw));
}

std::optional<TConfigFile> TConfigFile::Load(const std::string& fileName) {
    std::string raw;
    if (!ReadWholeFile(fileName, raw))
        return std::nullopt;
    return FromBytes(raw);
}

TConfigFile TConfigFile::FromBytes(std::string_view content) {
    TConfigFile file;
    file.Parse(TextModeContent(content));
    file.ReadToEnd_ = !StoppedEarly(content);
    return file;
}

void TConfigFile::Parse(std::string_view content) {
    std::string currentName;
    ConfigFileSection block;
    auto storeBlock = [&] {
        if (!currentName.empty())
            Sections_[currentName] = std::move(block);
        block.clear();
    };

    std::size_t start = 0;
    while (start <= content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos)
            end = content.size();
        const std::string_view line = content.substr(start, end - start);
        start = end + 1;

        if (line.empty())
            continue;
        if (line.front() == '[') {
            const auto close = line.rfind(']');
            if (close == std::string_view::npos)
                continue; // neither a header nor a key line
            std::string name(line.substr(1, close - 1));
            if (name == currentName)
                continue;
            storeBlock();
            currentName = std::move(name);
            continue;
        }
        if (line.front() == '#' || currentName.empty())
            continue;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        block[std::string(line.substr(0, eq))] = std::string(line.substr(eq + 1));
    }
    storeBlock();
}

std::string TConfigFile::GetString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) const {
    const auto s = Sections_.find(section);
    if (s == Sections_.end())
        return defaultValue;
    const auto k = s->second.find(key);
    return k == s->second.end() ? defaultValue : k->second;
}

std::int32_t TConfigFile::GetInteger(const std::string& section, const std::string& key,
                                     std::int32_t defaultValue) const {
    const std::string text = GetString(section, key, "");
    return text.empty() ? defaultValue : ParseLong(text);
}

bool TConfigFile::GetBoolean(const std::string& section, const std::string& key,
                             bool defaultValue) const {
    const std::string text = GetString(section, key, "");
    return text.empty() ? defaultValue : text == "TRUE";
}

bool TConfigFile::SetString(const std::string& section, const std::string& key,
                            const std::string& value) {
    Sections_[section][key] = value;
    return true;
}

bool TConfigFile::SetInteger(const std::string& section, const std::string& key,
                             std::int32_t value) {
    return SetString(section, key, std::to_string(value));
}

bool TConfigFile::SetBoolean(const std::string& section, const std::string& key, bool value) {
    return SetString(section, key, value ? "TRUE" : "FALSE");
}

bool TConfigFile::HasSection(const std::string& section) const {
    return Sections_.count(section) != 0;
}

std::string TConfigFile::ToBytes() const {
    std::string out;
    for (const auto& [name, keys] : Sections_) {
        out += '[';
        out += name;
        out += "]\r\n";
        for (const auto& [key, value] : keys) {
            out += key;
            out += '=';
            out += value;
            out += "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

bool TConfigFile::Save(const std::string& path, int* error) const {
    int reason = 0;
    bool ok = false;
    std::string fileName, tempName;
    int fd = -1;
    if (SaveTarget(path, fileName, reason)) {
        fd = CreateTempBeside(fileName, tempName);
        if (fd < 0)
            reason = errno;
    }
    if (fd >= 0) {
        // Keep the permissions, the owner and the group of the file being
        // replaced, as far as we may.
        struct stat st {};
        if (::stat(fileName.c_str(), &st) == 0) {
            (void)::fchmod(fd, st.st_mode & 07777);
            if (::fchown(fd, st.st_uid, st.st_gid) != 0 &&
                ::fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
                // Not ours to give away: the new file keeps our group.
            }
        }
        if (!WriteAll(fd, ToBytes()) || ::fsync(fd) != 0)
            reason = errno;
        if (::close(fd) != 0 && reason == 0)
            reason = errno;
        if (reason == 0 && ::rename(tempName.c_str(), fileName.c_str()) != 0)
            reason = errno;
        ok = reason == 0;
        if (!ok)
            ::unlink(tempName.c_str());
    }
    if (error != nullptr)
        *error = ok ? 0 : (reason != 0 ? reason : EIO);
    return ok;
}

void TConfigFile::RemoveStaleTemporaries(const std::string& fileName) {
    const auto slash = fileName.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : fileName.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t owner = TemporaryOwner(name, base);
        // A save of our own or of another running copy is still going on.
        if (owner == 0 || owner == ::getpid() || ::kill(owner, 0) == 0 || errno != ESRCH)
            continue;
        ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::closedir(dir);
}

bool TConfigFile::KeepBackup(const std::string& fileName) {
    const std::string backup = fileName + ".bak";
    struct stat st {};
    if (::lstat(backup.c_str(), &st) == 0)
        return true; // the first copy is the one worth keeping
    std::string raw;
    if (!ReadWholeFile(fileName, raw))
        return false;
    const int fd = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, raw);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok)
        ::unlink(backup.c_str());
    return ok;
}
