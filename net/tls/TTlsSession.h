// One TLS 1.3 session over a connected TCP socket, both sides showing a
// certificate. Nothing here decides whom to trust: the caller compares the
// peer's key fingerprint with what it knows of that peer. Blocking calls
// that give up after a stall (no byte moved for StallMs) or when stopped.
#pragma once

#include "net/tls/TTlsIdentity.h"

#include <atomic>
#include <cstddef>
#include <string>

class TTlsSession {
public:
    // A transfer that moves nothing for this long has stalled and ends.
    static constexpr int DefaultStallMs = 30000;

    // fd: a connected socket, owned (closed) by the session from now on.
    TTlsSession(int fd, const TTlsIdentity& identity, bool server, const std::atomic<bool>& stop,
                int stallMs = DefaultStallMs);
    ~TTlsSession();
    TTlsSession(const TTlsSession&) = delete;
    TTlsSession& operator=(const TTlsSession&) = delete;

    // The handshake, then the peer's certificate read: false on failure
    // (Error says why).
    bool Handshake();
    // The SHA-256 of the peer's public key, once the handshake is done.
    const std::string& PeerFingerprint() const { return PeerKey; }

    // All of the bytes, or false.
    bool Send(const void* bytes, std::size_t size);
    // Exactly size bytes, or false (the peer closed, a stall, a stop).
    bool Receive(void* bytes, std::size_t size);
    // Tells the peer we are done writing; what it sent may still be read.
    void Close();

    const std::string& Error() const { return Why; }
    // 0: wait as long as it takes (for a person's answer, say).
    void SetStallMs(int ms) { StallMs = ms; }
    // The negotiated protocol, "TLS1.3" when all is well.
    std::string Protocol() const;

private:
    bool Wait(bool forWrite);

    int Fd;
    const std::atomic<bool>& Stop;
    int StallMs;
    gnutls_session_t Session = nullptr;
    std::string PeerKey;
    std::string Why;
};
