// One running copy per user session. The first copy holds an flock() on a
// file under XDG_RUNTIME_DIR and listens on a local socket beside it; a
// second start finds the lock taken, tells the first copy through the
// socket, and ends.
//
// Without XDG_RUNTIME_DIR both live in a folder of the user's own in /tmp
// ("Quorvane-UID", mode 0700), as other per-user agents do: in /tmp itself
// another user could make and hold the lock first, or bind the socket and
// hear our requests. A folder of that name that someone else owns, or that
// others may enter, is not used: the copy runs without the single-instance
// rule and says why (Problem()).
#pragma once

#include <string>

class TSingleInstance {
public:
    enum class Result { First, Second };

    // runtimeDir empty: $XDG_RUNTIME_DIR, else the private folder in
    // sharedTmp.
    explicit TSingleInstance(std::string runtimeDir = std::string(),
                             const std::string& sharedTmp = "/tmp");
    ~TSingleInstance();
    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // First when this copy now holds the lock (or the lock cannot be made at
    // all: a copy that cannot tell must still run), Second when another copy
    // holds it.
    Result Acquire();
    // Second copy: ask the first to come forward. False when nobody listens.
    bool NotifyFirst() const;

    // First copy: the listening descriptor to poll, -1 without a channel.
    int ListenFd() const { return Listener; }
    // First copy, when ListenFd is readable: true for a "come forward"
    // request from a second start.
    bool TakeRequest();

    const std::string& LockPath() const { return LockFile; }
    const std::string& SocketPath() const { return SocketFile; }
    // Why the lock and the channel are missing, for the user to read; empty
    // when nothing is wrong.
    const std::string& Problem() const { return Problem_; }

private:
    void OpenListener();
    bool UsePrivateFolder(const std::string& folder);

    std::string Problem_;
    std::string LockFile;
    std::string SocketFile;
    int LockFd = -1;
    int Listener = -1;
};
