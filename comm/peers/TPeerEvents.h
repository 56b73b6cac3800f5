// What the registry tells the wings about the peers it keeps: one was heard
// (a discovery datagram), one is gone (it did not answer a refresh), the
// list has no rows left, this copy is leaving, a peer took a new name, a
// refresh runs. A wing subscribes and
// keeps its own state by them, so the registry never needs to know which
// calls or conferences run. Everything here runs on the GUI thread.
#pragma once

#include "net/TDiscoveryPacket.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// One kind of event and its subscribers, called in the order they came.
template <typename... Args> class TPeerEvent {
public:
    using THandler = std::function<void(Args...)>;

    // Returns what Unsubscribe takes.
    uint32_t Subscribe(THandler handler) {
        Subscribers.emplace_back(++LastId, std::move(handler));
        return LastId;
    }
    void Unsubscribe(uint32_t id) {
        std::erase_if(Subscribers, [id](const auto& s) { return s.first == id; });
    }
    // A subscriber may subscribe or unsubscribe while it is told: the
    // event goes to those that were there when it began.
    void Publish(Args... args) const {
        const auto subscribers = Subscribers;
        for (const auto& s : subscribers)
            s.second(args...);
    }

private:
    std::vector<std::pair<uint32_t, THandler>> Subscribers;
    uint32_t LastId = 0;
};

// A discovery datagram from a peer, after the registry took it in.
struct TPeerSeen {
    const TDiscoveryPacket& Packet;
    const std::string& Address;
    // Its record was made by this datagram (first heard, or again after
    // it left or was purged).
    bool FirstHeard = false;
    // A row was made for it by this datagram (first heard, or answering
    // a refresh).
    bool Listed = false;
};

struct TPeerEvents {
    TPeerEvent<const TPeerSeen&> PeerSeen;
    // A peer that did not answer a refresh, just before its record goes.
    TPeerEvent<const std::string&> PeerGone;
    // An Exit took the last row of the list away.
    TPeerEvent<> ListEmptied;
    // The user exits: before the sound engine stops and "Exit" goes out.
    TPeerEvent<> Leaving;
    // A listed peer took a new name (its row shows it already).
    TPeerEvent<const std::string&> PeerRenamed;
    // A refresh of the list began (true), or its purge ended it (false).
    TPeerEvent<bool> Refreshing;
};
