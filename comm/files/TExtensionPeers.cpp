#include "comm/files/TExtensionPeers.h"

#include "comm/peers/TPeerRegistry.h"
#include "net/CommandBlock.h"

#include <algorithm>

TExtensionPeers::TExtensionPeers(TPeerRegistry& peers, TExtensionHello own, TSend send)
    : Registry(peers), Ours(std::move(own)), SendDatagram(std::move(send)) {}

void TExtensionPeers::Attach() {
    Registry.OnPeerFirstRegistered = [this](const std::string& address) {
        PeerRegistered(address);
    };
    Registry.Router().SetExtensionHandler([this](CommandBlock& block) {
        const std::size_t length = static_cast<std::size_t>(std::max(0, block.PayloadLength));
        Received(std::string(block.SenderText()), block.PayloadArea().substr(0, length));
    });
}

void TExtensionPeers::PeerRegistered(const std::string& address) {
    // A peer that was gone and is back may be another program now: what it
    // told us before no longer holds until it says so again.
    if (Peers.erase(address))
        Registry.MarkQuorvane(address, 0);
    if (AsksThisTick < AsksPerTick && Waiting.empty()) {
        ++AsksThisTick;
        Send(address, false);
    } else if (Waiting.size() < MaxWaitingAsks) {
        Waiting.push_back(address);
    }
}

void TExtensionPeers::Tick() {
    AsksThisTick = 0;
    while (!Waiting.empty() && AsksThisTick < AsksPerTick) {
        std::string address = std::move(Waiting.front());
        Waiting.pop_front();
        // Gone before its turn: it will be asked when it comes back.
        if (!Registry.Users().contains(address))
            continue;
        ++AsksThisTick;
        Send(address, false);
    }
}

void TExtensionPeers::Received(const std::string& sender, std::string_view bytes) {
    auto hello = TExtensionHello::Parse(bytes);
    if (!hello)
        return;
    TPeer* peer = Keep(sender);
    if (!peer)
        return;
    peer->Hello = *hello;
    Registry.MarkQuorvane(sender, hello->Version);
    if (hello->Answer || peer->Answered == hello->Instance)
        return;
    peer->Answered = hello->Instance;
    Send(sender, true);
}

const TExtensionHello* TExtensionPeers::Find(const std::string& address) const {
    auto it = Peers.find(address);
    return it == Peers.end() ? nullptr : &it->second.Hello;
}

void TExtensionPeers::Send(const std::string& address, bool answer) {
    if (!SendDatagram)
        return;
    TExtensionHello hello = Ours;
    hello.Answer = answer;
    SendDatagram(address, hello.Build());
}

TExtensionPeers::TPeer* TExtensionPeers::Keep(const std::string& address) {
    auto it = Peers.find(address);
    if (it != Peers.end())
        return &it->second;
    if (Peers.size() >= MaxPeers) {
        // Full of senders the registry no longer knows (forged ones, most
        // likely): they go first; a full table of real peers takes no more.
        std::erase_if(Peers,
                      [&](const auto& entry) { return !Registry.Users().contains(entry.first); });
        if (Peers.size() >= MaxPeers)
            return nullptr;
    }
    return &Peers[address];
}
