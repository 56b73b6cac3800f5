// One running copy per user session. The first copy holds an flock() on a
// file under XDG_RUNTIME_DIR and listens on a local socket beside it; a
// second start finds the lock taken, tells the first copy through the
// socket, and ends.
#pragma once

#include <string>

class TSingleInstance {
public:
    enum class Result { First, Second };

    // runtimeDir empty: $XDG_RUNTIME_DIR, else /tmp (with the uid in the names).
    explicit TSingleInstance(std::string runtimeDir = std::string());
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

private:
    void OpenListener();

    std::string LockFile;
    std::string SocketFile;
    int LockFd = -1;
    int Listener = -1;
};
