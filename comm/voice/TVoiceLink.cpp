#include "comm/voice/TVoiceLink.h"

#include "comm/peers/TPeerRegistry.h"

TVoiceLink::TVoiceLink(TPeerRegistry& peers) : Peers(peers) {
    TPeerEvents& events = Peers.Events();
    SeenSubscription = events.PeerSeen.Subscribe([this](const TPeerSeen& s) { PeerSeen(s); });
    EmptiedSubscription = events.ListEmptied.Subscribe([this] { ListEmptied(); });
}

TVoiceLink::~TVoiceLink() {
    Peers.Events().PeerSeen.Unsubscribe(SeenSubscription);
    Peers.Events().ListEmptied.Unsubscribe(EmptiedSubscription);
}

void TVoiceLink::Reset() {
    // Whether a speaker or a conference exists is not forgotten here: those
    // flags follow the commands alone.
    std::string keepDigest = std::move(ConferenceDigest);
    PartnerAddress.clear();
    PartnerQuality = 0;
    SpeakerAddress.clear();
    SpeakerQuality = 1;
    OwnerAddress.clear();
    OwnerSource.clear();
    ClearSlots();
    ConferenceSlotByte = 255;
    ConferenceQuality = 1;
    ConferenceDigest = std::move(keepDigest);
}

bool TVoiceLink::ConferenceOwnerLive() const {
    const UserMap& users = Peers.Users();
    return ConferenceExists && !OwnerAddress.empty() &&
           (users.count(OwnerAddress) != 0 ||
            (!OwnerSource.empty() && users.count(OwnerSource) != 0));
}

void TVoiceLink::PeerSeen(const TPeerSeen& seen) {
    if (!seen.Listed)
        return;
    const TDiscoveryPacket& packet = seen.Packet;
    const std::string& address = seen.Address;
    if (packet.State == ManagerState::Speaker) {
        SpeakerExists = true;
        const uint8_t previous = SpeakerQuality;
        SpeakerQuality = packet.SpeakerQuality;
        if (packet.SpeakerQuality != previous && Peers.Own().State() == ManagerState::Listener &&
            OnSpeakerQualityChanged)
            OnSpeakerQualityChanged(packet.SpeakerQuality);
    } else if (packet.State == ManagerState::ConferenceOwner &&
               (FromOwner(address) || !ConferenceOwnerLive())) {
        // Another owner never takes the place of one that is still there.
        ConferenceExists = true;
        if (!FromOwner(address)) {
            OwnerAddress = address.substr(0, 22);
            OwnerSource.clear();
        }
        ConferenceDigest = packet.ConferenceDigest;
        ConferenceQuality = packet.ConferenceQuality;
    }
}

void TVoiceLink::ListEmptied() {
    // A call or conference that runs goes on without rows: its partner,
    // owner and member slots are still what its streams, its hang-up and
    // its leave go by.
    using MS = ManagerState;
    switch (Peers.Own().State()) {
    case MS::Ringing:
    case MS::TalkingAlias:
    case MS::Talking:
    case MS::Busy:
    case MS::Autoresponding: {
        const std::string partner = PartnerAddress;
        const uint8_t quality = PartnerQuality;
        Reset();
        PartnerAddress = partner;
        PartnerQuality = quality;
        return;
    }
    case MS::ConferenceOwner:
    case MS::ConferenceMember:
        PartnerAddress.clear();
        PartnerQuality = 0;
        SpeakerAddress.clear();
        SpeakerQuality = 1;
        return;
    default:
        Reset();
        return;
    }
}

int TVoiceLink::FindFreeSlot() const {
    for (int i = 0; i < UsableSlots; ++i)
        if (!SlotUsed[i])
            return i;
    return -1;
}

void TVoiceLink::TakeSlot(int slot, const std::string& address) {
    if (slot < 0 || slot >= SlotCount)
        return;
    SlotUsed[slot] = true;
    MemberSlots[slot] = address.substr(0, AddressMax);
    ++MemberCount;
}

void TVoiceLink::ReleaseSlot(int slot) {
    if (slot < 0 || slot >= SlotCount)
        return;
    // Releasing a free slot (a member removed twice) must not lower the count.
    if (SlotUsed[slot] && MemberCount > 0)
        --MemberCount;
    SlotUsed[slot] = false;
    MemberSlots[slot].clear();
}

bool TVoiceLink::FindSlot(const std::string& address, int& slot) const {
    for (int i = 0; i < SlotCount; ++i) {
        if (MemberSlots[i] == address) {
            slot = i;
            return true;
        }
    }
    slot = 0;
    return false;
}

void TVoiceLink::ClearSlots() {
    MemberSlots.fill(std::string{});
    SlotUsed.fill(false);
    MemberCount = 0;
}
