/*
 * Keeps the conference member slots, where SlotUsed, MemberSlots and MemberCount change together,
 * and resets the whole partner record.
 */
#include "comm/manager/TQVAddressee.h"

void TQV_ADDRESSEE::Reset() {
    // The digest is moved out first because the assignment below overwrites every field.
    std::string keepDigest = std::move(ConferenceDigest);
    *this = TQV_ADDRESSEE{};
    ConferenceDigest = std::move(keepDigest);
}

// Returns -1 once the first five slots are taken, even though the arrays hold ten.
int TQV_ADDRESSEE::FindFreeSlot() const {
    for (int i = 0; i < UsableSlots; ++i)
        if (!SlotUsed[i])
            return i;
    return -1;
}

void TQV_ADDRESSEE::TakeSlot(int slot, const std::string& address) {
    if (slot < 0 || slot >= SlotCount)
        return;
    // The stored text is cut to 19 characters, and FindSlot compares against that stored form.
    SlotUsed[slot] = true;
    MemberSlots[slot] = address.substr(0, AddressMax);
    ++MemberCount;
}

void TQV_ADDRESSEE::ReleaseSlot(int slot) {
    if (slot < 0 || slot >= SlotCount)
        return;
    // Releasing a free slot (a member removed twice) must not lower the count.
    if (SlotUsed[slot] && MemberCount > 0)
        --MemberCount;
    SlotUsed[slot] = false;
    MemberSlots[slot].clear();
}

bool TQV_ADDRESSEE::FindSlot(const std::string& address, int& slot) const {
    for (int i = 0; i < SlotCount; ++i) {
        if (MemberSlots[i] == address) {
            slot = i;
            return true;
        }
    }
    slot = 0;
    return false;
}

void TQV_ADDRESSEE::ClearSlots() {
    MemberSlots.fill(std::string{});
    SlotUsed.fill(false);
    MemberCount = 0;
}
