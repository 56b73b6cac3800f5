#include "platform/TSingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char Request[] = "raise\n";

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

} // namespace

TSingleInstance::TSingleInstance(std::string runtimeDir, const std::string& sharedTmp) {
    if (runtimeDir.empty()) {
        const char* xdg = std::getenv("XDG_RUNTIME_DIR");
        if (xdg != nullptr && *xdg != '\0') {
            runtimeDir = xdg;
        } else {
            runtimeDir = sharedTmp + "/Quorvane-" + std::to_string(getuid());
            if (!UsePrivateFolder(runtimeDir))
                return; // no lock file, no socket: Acquire lets the copy run
        }
    }
    LockFile = runtimeDir + "/Quorvane.lock";
    SocketFile = runtimeDir + "/Quorvane.sock";
}

bool TSingleInstance::UsePrivateFolder(const std::string& folder) {
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Problem_ = folder + ": " + std::strerror(errno);
        return false;
    }
    // lstat: a link of that name, made by anyone, leads anywhere.
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) {
        Problem_ = folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        Problem_ = folder + " is not a folder of this user's alone (mode 0700); it is not used, "
                            "and this copy runs without the check for another one";
        return false;
    }
    return true;
}

TSingleInstance::~TSingleInstance() {
    if (Listener >= 0) {
        close(Listener);
        unlink(SocketFile.c_str());
    }
    if (LockFd >= 0)
        close(LockFd); // releases the flock
}

TSingleInstance::Result TSingleInstance::Acquire() {
    if (LockFile.empty())
        return Result::First;
    // No symbolic links: in a shared folder someone else could point the
    // name at a file of ours.
    LockFd = open(LockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (LockFd < 0)
        return Result::First;
    if (flock(LockFd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(LockFd);
        LockFd = -1;
        return err == EWOULDBLOCK ? Result::Second : Result::First;
    }
    OpenListener();
    return Result::First;
}

void TSingleInstance::OpenListener() {
    sockaddr_un addr;
    if (!MakeAddress(SocketFile, addr))
        return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    // We hold the lock, so a socket file left here belongs to a copy that died.
    unlink(SocketFile.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return;
    }
    Listener = fd;
}

bool TSingleInstance::NotifyFirst() const {
    sockaddr_un addr;
    if (!MakeAddress(SocketFile, addr))
        return false;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              send(fd, Request, sizeof Request - 1, MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(sizeof Request - 1);
    close(fd);
    return ok;
}

bool TSingleInstance::TakeRequest() {
    if (Listener < 0)
        return false;
    int conn = accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0)
        return false;
    // Only a copy started by the same user may call this one forward.
    ucred peer{};
    socklen_t len = sizeof peer;
    if (getsockopt(conn, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != getuid()) {
        close(conn);
        return false;
    }
    // The peer writes its few bytes and closes at once; a bounded blocking
    // read keeps a silent local client from stalling the loop for long.
    timeval tv{1, 0};
    setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    char buf[16] = {};
    ssize_t n = recv(conn, buf, sizeof buf - 1, 0);
    close(conn);
    return n == static_cast<ssize_t>(sizeof Request - 1) &&
           std::memcmp(buf, Request, sizeof Request - 1) == 0;
}
