/*
 * Opens a path without waiting on it, checks the type on the open descriptor, and only then reads.
 * Checking the descriptor rather than the name means that the file tested is the file read.
 * ReadAll builds on OpenForReading and closes the descriptor itself; a direct caller of
 * OpenForReading must close it.
 */
#include "platform/TRegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TRegularFile::TResult TRegularFile::OpenForReading(const std::string& path, int& fd) {
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return TResult::Missing;
        // ENXIO is what opening a socket file gives, so it counts as a wrong type, not as a failed
        // read.
        return errno == ENXIO ? TResult::NotAFile : TResult::Unreadable;
    }
    struct stat st {};
    TResult result = TResult::Ok;
    if (::fstat(fd, &st) != 0)
        result = TResult::Unreadable;
    else if (!S_ISREG(st.st_mode)) {
        result = TResult::NotAFile;
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    } else if (const int flags = ::fcntl(fd, F_GETFL);
               flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        result = TResult::Unreadable;
    if (result != TResult::Ok) {
        // close may change errno, which the caller reads for the reason.
        const int saved = errno;
        ::close(fd);
        fd = -1;
        errno = saved;
    }
    return result;
}

TRegularFile::TResult TRegularFile::ReadAll(const std::string& path, std::string& out,
                                            std::size_t maxBytes) {
    out.clear();
    int fd = -1;
    const TResult opened = OpenForReading(path, fd);
    if (opened != TResult::Ok)
        return opened;
    TResult result = TResult::Ok;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result = TResult::Unreadable;
            break;
        }
        // Subtracting cannot wrap, since out never exceeds maxBytes. With maxBytes 100000, a first
        // read of 65536 leaves 34464, and a next read of 34465 is refused.
        if (static_cast<std::size_t>(n) > maxBytes - out.size()) {
            result = TResult::Unreadable;
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (result != TResult::Ok)
        out.clear();
    return result;
}

const char* TRegularFile::Describe(TResult result) {
    switch (result) {
    case TResult::Ok:
        return "read";
    case TResult::Missing:
        return "no such file";
    case TResult::NotAFile:
        return "not a regular file";
    case TResult::Unreadable:
        return "cannot be read";
    }
    return "cannot be read";
}
