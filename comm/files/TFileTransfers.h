// The file-transfer wing: the user's key, the TCP service peers reach us
// on, and the peers that told us they are copies of ours. Everything here
// runs on the GUI thread, like the rest of the protocol.
#pragma once

#include "comm/files/TExtensionPeers.h"
#include "net/TTcpListener.h"
#include "net/TUDPServer.h"
#include "net/tls/TTlsIdentity.h"

#include <cstdint>
#include <memory>
#include <string>

class TQVMan;

class TFileTransfers {
public:
    // Beside the common protocol's ports (2000, 2001, 2002, 2005 to 2015);
    // another free port is taken when a second program holds it.
    static constexpr uint16_t PreferredPort = 2003;

    explicit TFileTransfers(TQVMan& man);
    ~TFileTransfers();

    // The key file in the user's config folder.
    static std::string DefaultKeyPath();

    // Loads or makes the key, opens the service and hooks the manager, so
    // that every peer registered from now on gets our hello. False, with
    // the reason, when the key cannot be had: then no peer hears of us.
    bool Start(const std::string& keyPath, uint16_t port, std::string& error);

    bool Started() const { return Peers != nullptr; }
    TExtensionPeers* ExtensionPeers() { return Peers.get(); }
    const TTlsIdentity* Identity() const { return Key.get(); }
    uint16_t ServicePort() const { return Listener ? Listener->Port() : 0; }

private:
    TQVMan& Man;
    std::unique_ptr<TTlsIdentity> Key;
    std::unique_ptr<TTcpListener> Listener;
    // The hellos leave from a socket of their own that never blocks: a
    // send queue full of datagrams to addresses nobody holds (forged
    // senders, whose neighbour lookups never end) must not hold up the
    // control port's replies. Receivers know a peer by its address alone.
    std::unique_ptr<TUDPServer> HelloSocket;
    std::unique_ptr<TExtensionPeers> Peers;
};
