#include "net/TReplyBudget.h"

TReplyBudget::TReplyBudget(TClock clock) : Clock(std::move(clock)) {
    if (!Clock)
        Clock = [] { return std::chrono::steady_clock::now(); };
}

TReplyBudget::TAccount* TReplyBudget::AccountOf(std::uint32_t address) {
    Now = Clock();
    auto it = Accounts.find(address);
    if (it != Accounts.end()) {
        if (Now - it->second.Since >= Window)
            it->second = {Now, 0, 0, 0};
        return &it->second;
    }
    // Sweeping the table costs its size, so it is swept once a second at
    // most; until then a full table takes no new address.
    if (Accounts.size() >= MaxAddresses) {
        if (Swept && Now - LastSweep < Window)
            return nullptr;
        Swept = true;
        LastSweep = Now;
        std::erase_if(Accounts,
                      [&](const auto& entry) { return Now - entry.second.Since >= Window; });
        if (Accounts.size() >= MaxAddresses)
            return nullptr;
    }
    return &Accounts.emplace(address, TAccount{Now, 0, 0, 0}).first->second;
}

void TReplyBudget::Received(std::uint32_t from, std::size_t bytes) {
    if (TAccount* account = AccountOf(from))
        account->Received += bytes;
}

bool TReplyBudget::TakeReply(std::uint32_t to, std::size_t bytes) {
    TAccount* account = AccountOf(to);
    if (!account || (account->Answers >= FreeAnswers && account->Sent + bytes > account->Received))
        return false;
    account->Sent += bytes;
    ++account->Answers;
    return true;
}
