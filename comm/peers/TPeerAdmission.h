#pragma once

#include "comm/peers/TQVUser.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

// Who may enter the user registry, and who gives way when it is full.
//
// Anyone can forge a sender address, so a stranger is let in at a bounded
// pace (a burst as large as a subnet's answers to one refresh, then a few
// hundred a second). A stranger kept out when it announces itself is asked
// back by a WhoIsThere of its own: only a real host hears that and answers,
// and an answer to our own ask is let in whatever the pace. When the
// registry is full, the record that gives way is the oldest that never
// answered a refresh. For a stranger that answered our ask, failing that,
// the newest that did: forgers who keep announcing answer refreshes too,
// and they are the ones that keep coming in, while the peers that were
// there before them are the oldest. A peer that answered our ask gives way
// to nobody.
class TPeerAdmission {
public:
    using TTime = std::chrono::steady_clock::time_point;

    struct TLimits {
        std::size_t Capacity = 65536; // far above any real subnet
        double Burst = 4096;
        double PerSecond = 256;
        // Addresses asked back, kept this long and at most this many.
        std::chrono::milliseconds AskedFor{5000};
        std::size_t AskedKept = 65536;
    };

    struct TPlace {
        std::string Address;
        std::uint64_t Since = 0;
        TPeerTrust Trust = TPeerTrust::Heard;
    };

    TPeerAdmission();
    explicit TPeerAdmission(TLimits limits);
    const TLimits& Limits() const { return Limit; }

    // A stranger that did not answer an ask of ours: true when the pace
    // lets it in now (it is then counted).
    bool TakeStranger(TTime now);
    // We asked address back, by a WhoIsThere to it alone.
    void Asked(const std::string& address, TTime now);
    // True (once) when address answers an ask of ours that is still fresh.
    bool AnswersAsk(const std::string& address, TTime now);

    // A record enters (or, with the place it had, changes its trust): its
    // place in the order of giving way, to be kept in the record and handed
    // back to Leave.
    std::uint64_t Enter(const std::string& address, TPeerTrust trust, std::uint64_t since = 0);
    void Leave(const TPlace& place);
    // The place that gives way to a newcomer of the given trust; none when
    // the newcomer has to wait outside. It may name a record that has gone
    // since (a test's direct change of the registry): the caller checks.
    std::optional<TPlace> GiveWayTo(TPeerTrust newcomer) const;

private:
    TLimits Limit;
    double Tokens;
    std::optional<TTime> CountedAt;
    std::uint64_t Next = 1;
    // By trust that can give way (heard, answered), oldest first.
    std::set<std::pair<std::uint64_t, std::string>> Order[2];
    std::unordered_map<std::string, TTime> AskedAt;
    std::deque<std::pair<std::string, TTime>> AskedOrder;
};
