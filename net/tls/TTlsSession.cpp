#include "net/tls/TTlsSession.h"

#include <poll.h>
#include <unistd.h>

namespace {

// TLS 1.3 and nothing older: both sides are copies of ours.
constexpr const char* Priorities = "NORMAL:-VERS-ALL:+VERS-TLS1.3";
// How often a wait looks at the stop request.
constexpr int StopLookMs = 100;

} // namespace

TTlsSession::TTlsSession(int fd, const TTlsIdentity& identity, bool server,
                         const std::atomic<bool>& stop, int stallMs)
    : Fd(fd), Stop(stop), StallMs(stallMs) {
    if (gnutls_init(&Session, (server ? GNUTLS_SERVER : GNUTLS_CLIENT) | GNUTLS_NONBLOCK) < 0) {
        Session = nullptr;
        return;
    }
    gnutls_priority_set_direct(Session, Priorities, nullptr);
    gnutls_credentials_set(Session, GNUTLS_CRD_CERTIFICATE, identity.Credentials());
    if (server)
        gnutls_certificate_server_set_request(Session, GNUTLS_CERT_REQUIRE);
    gnutls_transport_set_int(Session, Fd);
}

TTlsSession::~TTlsSession() {
    if (Session)
        gnutls_deinit(Session);
    if (Fd >= 0)
        close(Fd);
}

bool TTlsSession::Wait(bool forWrite) {
    int waited = 0;
    while (!Stop.load(std::memory_order_relaxed)) {
        pollfd p{Fd, static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
        int n = poll(&p, 1, StopLookMs);
        if (n > 0)
            return true;
        if (n < 0)
            return false;
        waited += StopLookMs;
        if (StallMs > 0 && waited >= StallMs) {
            Why = "nothing moved for " + std::to_string((StallMs + 999) / 1000) + " s";
            return false;
        }
    }
    Why = "cancelled";
    return false;
}

bool TTlsSession::Handshake() {
    if (!Session) {
        Why = "no TLS session";
        return false;
    }
    int r;
    do {
        r = gnutls_handshake(Session);
        if (r == GNUTLS_E_AGAIN || r == GNUTLS_E_INTERRUPTED) {
            if (!Wait(gnutls_record_get_direction(Session) == 1))
                return false;
            continue;
        }
    } while (r < 0 && !gnutls_error_is_fatal(r));
    if (r < 0) {
        Why = gnutls_strerror(r);
        return false;
    }
    if (gnutls_protocol_get_version(Session) != GNUTLS_TLS1_3) {
        Why = "not TLS 1.3";
        return false;
    }
    unsigned count = 0;
    const gnutls_datum_t* certs = gnutls_certificate_get_peers(Session, &count);
    if (!certs || count == 0) {
        Why = "the peer showed no certificate";
        return false;
    }
    PeerKey = TTlsIdentity::FingerprintOfCertificate(certs[0]);
    if (PeerKey.empty()) {
        Why = "the peer's certificate is unreadable";
        return false;
    }
    return true;
}

bool TTlsSession::Send(const void* bytes, std::size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        ssize_t n = gnutls_record_send(Session, p, size);
        if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) {
            if (!Wait(true))
                return false;
            continue;
        }
        if (n < 0) {
            Why = gnutls_strerror(static_cast<int>(n));
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool TTlsSession::Receive(void* bytes, std::size_t size) {
    char* p = static_cast<char*>(bytes);
    while (size > 0) {
        // Data already decrypted needs no wait on the socket.
        ssize_t n = gnutls_record_recv(Session, p, size);
        if (n == GNUTLS_E_AGAIN || n == GNUTLS_E_INTERRUPTED) {
            if (!Wait(false))
                return false;
            continue;
        }
        if (n == 0) {
            Why = "the peer closed the connection";
            return false;
        }
        if (n < 0) {
            Why = gnutls_strerror(static_cast<int>(n));
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void TTlsSession::Close() {
    if (Session)
        gnutls_bye(Session, GNUTLS_SHUT_WR);
}

std::string TTlsSession::Protocol() const {
    const char* name =
        Session ? gnutls_protocol_get_name(gnutls_protocol_get_version(Session)) : nullptr;
    return name ? name : "";
}
