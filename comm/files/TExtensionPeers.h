// Which peers are copies of ours, and what they offer: learned from the one
// hello each side sends the other when it first registers it. A peer that
// never answers gets that one hello and nothing more.
#pragma once

#include "net/TExtensionHello.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class TPeerRegistry;

class TExtensionPeers {
public:
    // Far above any real subnet, as the user registry's own bound.
    static constexpr std::size_t MaxPeers = 65536;
    // Asks sent in one tick of the main timer at most; the rest wait for
    // the next ticks. A subnet's worth of peers met at once is greeted
    // within seconds; a flood of forged senders cannot turn us into a
    // sprayer of datagrams at its own rate.
    static constexpr std::size_t AsksPerTick = 8;
    static constexpr std::size_t MaxWaitingAsks = 4096;

    using TSend = std::function<void(const std::string& address, const std::string& bytes)>;

    // own: what we offer (Answer is set per datagram). send: one datagram
    // to one peer's control port.
    TExtensionPeers(TPeerRegistry& peers, TExtensionHello own, TSend send);

    // Hooks the registry: its first sight of a peer sends our
    // ask, the extension word comes here.
    void Attach();

    // A peer entered the registry: our ask goes to it once, now or on one
    // of the next ticks.
    void PeerRegistered(const std::string& address);
    // One main timer tick: the asks that waited go out, within the budget.
    void Tick();
    bool AsksWaiting() const { return !Waiting.empty(); }
    // A datagram that begins with the extension word, as it arrived.
    void Received(const std::string& sender, std::string_view bytes);

    // The hello a peer last sent; none for a peer that never did.
    const TExtensionHello* Find(const std::string& address) const;
    std::size_t Count() const { return Peers.size(); }
    const TExtensionHello& Own() const { return Ours; }

private:
    struct TPeer {
        TExtensionHello Hello;
        // The instance of the peer that our last answer went to: one
        // answer per start of that peer, however often it asks.
        std::string Answered;
    };
    void Send(const std::string& address, bool answer);
    TPeer* Keep(const std::string& address);

    TPeerRegistry& Registry;
    TExtensionHello Ours;
    TSend SendDatagram;
    std::unordered_map<std::string, TPeer> Peers;
    std::deque<std::string> Waiting;
    std::size_t AsksThisTick = 0;
};
