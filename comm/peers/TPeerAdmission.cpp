#include "comm/peers/TPeerAdmission.h"

#include <algorithm>

namespace {

int OrderOf(TPeerTrust trust) {
    switch (trust) {
    case TPeerTrust::Heard:
        return 0;
    case TPeerTrust::Answered:
        return 1;
    default:
        return -1; // a proven peer gives way to nobody
    }
}

} // namespace

TPeerAdmission::TPeerAdmission() : TPeerAdmission(TLimits{}) {}

TPeerAdmission::TPeerAdmission(TLimits limits) : Limit(limits), Tokens(limits.Burst) {}

bool TPeerAdmission::TakeStranger(TTime now) {
    if (CountedAt) {
        const double seconds = std::chrono::duration<double>(now - *CountedAt).count();
        Tokens = std::min(Limit.Burst, Tokens + std::max(0.0, seconds) * Limit.PerSecond);
    }
    CountedAt = now;
    if (Tokens < 1)
        return false;
    Tokens -= 1;
    return true;
}

void TPeerAdmission::Asked(const std::string& address, TTime now) {
    AskedAt[address] = now;
    AskedOrder.emplace_back(address, now);
    while (AskedOrder.size() > Limit.AskedKept) {
        const auto& [oldest, at] = AskedOrder.front();
        auto it = AskedAt.find(oldest);
        if (it != AskedAt.end() && it->second == at)
            AskedAt.erase(it);
        AskedOrder.pop_front();
    }
}

bool TPeerAdmission::AnswersAsk(const std::string& address, TTime now) {
    auto it = AskedAt.find(address);
    if (it == AskedAt.end())
        return false;
    const bool fresh = now - it->second <= Limit.AskedFor;
    AskedAt.erase(it);
    return fresh;
}

std::uint64_t TPeerAdmission::Enter(const std::string& address, TPeerTrust trust,
                                    std::uint64_t since) {
    if (since == 0)
        since = Next++;
    if (int order = OrderOf(trust); order >= 0)
        Order[order].emplace(since, address);
    return since;
}

void TPeerAdmission::Leave(const TPlace& place) {
    if (int order = OrderOf(place.Trust); order >= 0)
        Order[order].erase({place.Since, place.Address});
}

std::optional<TPeerAdmission::TPlace> TPeerAdmission::GiveWayTo(TPeerTrust newcomer) const {
    if (!Order[0].empty()) {
        const auto& [since, address] = *Order[0].begin();
        return TPlace{address, since, TPeerTrust::Heard};
    }
    if (newcomer == TPeerTrust::Proven && !Order[1].empty()) {
        const auto& [since, address] = *Order[1].rbegin();
        return TPlace{address, since, TPeerTrust::Answered};
    }
    return std::nullopt;
}
