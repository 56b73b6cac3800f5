// Voice's own link state: the partner of a call, what this copy knows of
// the network's radio speaker and conference, and the member slots of the
// conference it is in. Voice keeps it by itself: from the commands of talk,
// radio and conference, and from the rows the registry makes for a speaker
// or a conference owner (its PeerSeen). The row the user chose and the
// partner's name that row is found by stay with the registry's addressee
// (TQV_ADDRESSEE), since the rows are the registry's.
#pragma once

#include "comm/peers/TPeerEvents.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class TPeerRegistry;

class TVoiceLink {
public:
    static constexpr int SlotCount = 10;
    static constexpr int UsableSlots = 5;    // only the first five are handed out
    static constexpr size_t AddressMax = 19; // 20-byte fields with their zero

    explicit TVoiceLink(TPeerRegistry& peers);
    ~TVoiceLink();
    TVoiceLink(const TVoiceLink&) = delete;
    TVoiceLink& operator=(const TVoiceLink&) = delete;

    // Whom we call, are called by or talk with, and in which quality. The
    // audio threads read the copy the engine takes when a stream starts.
    std::string PartnerAddress;
    uint8_t PartnerQuality = 0;
    bool SpeakerExists = false;
    bool ConferenceExists = false;
    std::string SpeakerAddress;
    uint8_t SpeakerQuality = 1;
    std::string OwnerAddress;
    // Where the owner's announcement came from when that was not the address
    // it names (a host with two addresses names its first); empty otherwise.
    std::string OwnerSource;
    std::array<std::string, SlotCount> MemberSlots{};
    std::array<bool, SlotCount> SlotUsed{};
    uint8_t MemberCount = 0;
    uint8_t ConferenceSlotByte = 255;
    std::string ConferenceDigest; // survives a reset
    uint8_t ConferenceQuality = 1;

    // A speaker's new quality while we listen: the radio restarts the
    // listener's audio.
    std::function<void(uint8_t quality)> OnSpeakerQualityChanged;

    // Everything but the conference digest and the two flags back to its
    // start.
    void Reset();
    // A datagram from `sender` is the known conference owner's: from the
    // address it announced or from the one its announcement came from.
    bool FromOwner(const std::string& sender) const {
        return !OwnerAddress.empty() &&
               (sender == OwnerAddress || (!OwnerSource.empty() && sender == OwnerSource));
    }
    // A conference is known and its owner still among the peers (by either
    // of its addresses): no other announcement takes its place.
    bool ConferenceOwnerLive() const;

    int FindFreeSlot() const;
    void TakeSlot(int slot, const std::string& address);
    void ReleaseSlot(int slot);
    // Compares with all ten slot texts in order; false (slot 0) when none.
    bool FindSlot(const std::string& address, int& slot) const;
    void ClearSlots();

private:
    // A row made for a speaker or a conference owner tells of its radio or
    // conference.
    void PeerSeen(const TPeerSeen& seen);
    // The last row went: what the link knew is forgotten, short of the
    // call or conference we are in.
    void ListEmptied();

    TPeerRegistry& Peers;
    uint32_t SeenSubscription = 0;
    uint32_t EmptiedSubscription = 0;
};
