#include "comm/files/TFileTransfers.h"

#include "comm/manager/TQVMan.h"
#include "net/TUDPServer.h"
#include "platform/AppPaths.h"

#include <fcntl.h>
#include <sys/random.h>

namespace {

// Drawn at every start, so that a peer sees a restart in our next hello.
std::string NewInstance() {
    unsigned char bytes[TExtensionHello::InstanceDigits / 2] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace

TFileTransfers::TFileTransfers(TQVMan& man) : Man(man) {}

TFileTransfers::~TFileTransfers() {
    if (Peers) {
        Man.OnPeerFirstRegistered = nullptr;
        Man.SetExtensionHandler(nullptr);
    }
}

std::string TFileTransfers::DefaultKeyPath() {
    return AppPaths::ConfigHome() + "/Quorvane/Transfer.key";
}

bool TFileTransfers::Start(const std::string& keyPath, uint16_t port, std::string& error) {
    Key = TTlsIdentity::LoadOrCreate(keyPath, error);
    if (!Key)
        return false;
    Listener = std::make_unique<TTcpListener>(port);
    if (!Listener->IsOpen()) {
        error = "no TCP port for the transfer service";
        return false;
    }
    HelloSocket = std::make_unique<TUDPServer>("", "0");
    if (HelloSocket->OpenResult() < 0) {
        error = "no socket for the hello";
        return false;
    }
    fcntl(HelloSocket->Socket, F_SETFL, fcntl(HelloSocket->Socket, F_GETFL) | O_NONBLOCK);
    TExtensionHello own;
    own.Port = Listener->Port();
    own.Key = Key->Fingerprint();
    own.Instance = NewInstance();
    Peers = std::make_unique<TExtensionPeers>(
        Man, std::move(own), [this](const std::string& address, const std::string& bytes) {
            // To the control port, wherever that is (tests move it).
            if (Man.Control) {
                HelloSocket->Service = Man.Control->Service;
                HelloSocket->SendTo(address, bytes);
            }
        });
    Peers->Attach();
    return true;
}
