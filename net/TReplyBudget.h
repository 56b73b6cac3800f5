#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

// How much one address may be answered. Within a second, its first few
// answers always go out, as a peer's messages, requests and calls are
// answered one by one (and a conference owner answers a join with an
// assignment for each member); beyond them, no more bytes than that address
// sent us in the same second, counting those first answers too. A flood forged in a
// third host's name is so never returned to it larger than it came, however
// small the forged datagrams and however large our answers.
class TReplyBudget {
public:
    using TClock = std::function<std::chrono::steady_clock::time_point()>;
    // Addresses followed within one second, at most; beyond that many a
    // flood is on, and an address not followed gets no answer until a
    // second has passed.
    static constexpr std::size_t MaxAddresses = 65536;
    static constexpr std::chrono::seconds Window{1};
    static constexpr std::size_t FreeAnswers = 8;

    explicit TReplyBudget(TClock clock = {});

    // Addresses in host byte order.
    void Received(std::uint32_t from, std::size_t bytes);
    // True when a reply of bytes may go to `to` now; it is then counted.
    bool TakeReply(std::uint32_t to, std::size_t bytes);

private:
    struct TAccount {
        std::chrono::steady_clock::time_point Since;
        std::size_t Received = 0;
        std::size_t Sent = 0;
        std::size_t Answers = 0;
    };
    // The account of address for the current second, or none when the table
    // is full of accounts that are all still running.
    TAccount* AccountOf(std::uint32_t address);

    TClock Clock;
    std::chrono::steady_clock::time_point Now;
    std::chrono::steady_clock::time_point LastSweep;
    bool Swept = false;
    std::unordered_map<std::uint32_t, TAccount> Accounts;
};
