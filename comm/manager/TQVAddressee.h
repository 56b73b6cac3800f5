// The current partner and what the local copy knows of the network's radio
// speaker and conference.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct TQV_ADDRESSEE {
    static constexpr int SlotCount = 10;
    static constexpr int UsableSlots = 5;    // only the first five are handed out
    static constexpr size_t AddressMax = 19; // 20-byte fields with their zero

    int PartnerRow = -1;
    std::string PartnerAddress;
    uint8_t PartnerQuality = 0;
    std::string SpeakerAddress;
    std::string OwnerAddress;
    // Where the owner's announcement came from when that was not the address
    // it names (a host with two addresses names its first); empty otherwise.
    std::string OwnerSource;
    std::array<std::string, SlotCount> MemberSlots{};
    std::array<bool, SlotCount> SlotUsed{};
    uint8_t MemberCount = 0;
    std::string PartnerName;
    uint8_t ConferenceSlotByte = 255;
    std::string ConferenceDigest; // survives a reset
    uint8_t SpeakerQuality = 1;
    uint8_t ConferenceQuality = 1;

    void Reset();

    // A datagram from `sender` is the known conference owner's: from the
    // address it announced or from the one its announcement came from.
    bool FromOwner(const std::string& sender) const {
        return !OwnerAddress.empty() &&
               (sender == OwnerAddress || (!OwnerSource.empty() && sender == OwnerSource));
    }

    int FindFreeSlot() const;
    void TakeSlot(int slot, const std::string& address);
    void ReleaseSlot(int slot);
    // Compares with all ten slot texts in order; false (slot 0) when none.
    bool FindSlot(const std::string& address, int& slot) const;
    void ClearSlots();
};
