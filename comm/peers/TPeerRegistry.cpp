#include "comm/peers/TPeerRegistry.h"

#include "comm/peers/PeerIcons.h"
#include "net/TUDPServer.h"
#include "net/TextCommands.h"
#include "settings/QVManagerSettings.h"

#include <algorithm>
#include <span>
#include <vector>

TPeerRegistry::TPeerRegistry(const QVManagerSettings& settings, IPeerRegistryHost& host)
    : Settings(settings), Host(host) {
    RegisterOwnHandlers();
}

std::string TPeerRegistry::CurrentNick(const std::string& address) const {
    // The row shows a rename at once; the registry keeps the name it met.
    const int row = ListModel.FindByAddress(address);
    if (row >= 0)
        return ListModel.Row(row).Caption;
    const auto user = Registry.find(address);
    return user != Registry.end() ? user->second.Nick : address;
}

void TPeerRegistry::RegisterOwnHandlers() {
    using W = TCommandWord;
    Commands.SetCommandHandler(W::WhoIsThere, [this](CommandBlock& b) { OnWhoIsThere(b); });
    Commands.SetCommandHandler(W::ThereIs, [this](CommandBlock& b) { OnThereIs(b); });
    Commands.SetCommandHandler(W::Exit, [this](CommandBlock& b) { OnExit(b); });
    Commands.SetCommandHandler(W::IamAbsent, [this](CommandBlock& b) { OnIamAbsent(b); });
    Commands.SetCommandHandler(W::IamComeBack, [this](CommandBlock& b) { OnIamComeBack(b); });
    Commands.SetCommandHandler(W::Rename, [this](CommandBlock& b) { OnRename(b); });
}

bool TPeerRegistry::MarkQuorvane(const std::string& address, unsigned version) {
    auto it = Registry.find(address);
    if (it == Registry.end())
        return false;
    it->second.QuorvaneVersion = version;
    int row = ListModel.FindByAddress(address);
    if (row >= 0)
        ListModel.SetQuorvane(row, version != 0);
    return true;
}

void TPeerRegistry::Broadcast(const std::string& bytes) {
    if (TUDPServer* control = Host.ControlSocket())
        control->SendToAll(bytes);
}

int TPeerRegistry::BuildDiscovery(CommandBlock& block, bool request) {
    return Presence.BuildDiscovery(std::span<char>(block.Scratch, CommandBlock::ScratchSize),
                                   request, Settings);
}

void TPeerRegistry::SendDiscovery(CommandBlock& block, bool broadcast) {
    int len = BuildDiscovery(block, broadcast);
    TUDPServer* control = Host.ControlSocket();
    if (len < 0 || !control)
        return;
    if (broadcast)
        control->SendToAll(block.Scratch, static_cast<size_t>(len));
    else
        control->SendTo(block.SenderText(), block.Scratch, static_cast<size_t>(len));
}

void TPeerRegistry::AskAboutUnknownSender(CommandBlock& block) {
    if (UnknownSenderAsks.MayAsk(Clock()))
        SendDiscovery(block, true);
}

uint64_t TPeerRegistry::PartnerRowId() const {
    int row = Addressee.PartnerRow;
    return row >= 0 && row < ListModel.Count() ? ListModel.Row(row).Id : 0;
}

void TPeerRegistry::FollowPartnerRow(uint64_t partnerId) {
    // Rows move when others are inserted, removed or renamed in the sorted
    // list; PartnerRow must keep naming the partner's row, or none.
    if (!Addressee.PartnerName.empty())
        FindPartnerRow();
    else if (partnerId != 0)
        Addressee.PartnerRow = ListModel.FindById(partnerId);
}

int TPeerRegistry::AddRowFor(const TDiscoveryPacket& packet, const std::string& address) {
    uint64_t partner = PartnerRowId();
    auto user = Registry.find(address);
    bool quorvane = user != Registry.end() && user->second.QuorvaneVersion != 0;
    int row =
        ListModel.AddRow(packet.Nick, address, PeerIcons::IconForPeerState(packet.State), quorvane);
    FollowPartnerRow(partner);
    return row;
}

void TPeerRegistry::RegisterPeer(CommandBlock& block) {
    auto packet = TDiscoveryPacket::Parse(block.PayloadArea());
    if (packet) // a discovery payload cut short carries nothing to register
        RegisterPeer(*packet, std::string(block.SenderText()));
}

bool TPeerRegistry::Admit(const std::string& address, TPeerTrust& trust) {
    const auto now = Clock();
    trust = Entry.AnswersAsk(address, now) ? TPeerTrust::Proven : TPeerTrust::Heard;
    if (trust == TPeerTrust::Heard && !Entry.TakeStranger(now))
        return false;
    return Registry.size() < Entry.Limits().Capacity || MakeRoomFor(trust);
}

bool TPeerRegistry::MakeRoomFor(TPeerTrust trust) {
    while (auto place = Entry.GiveWayTo(trust)) {
        auto it = Registry.find(place->Address);
        if (it != Registry.end() && it->second.Since == place->Since &&
            it->second.Trust == place->Trust) {
            Evict(place->Address);
            return true;
        }
        Entry.Leave(*place); // its record went another way
    }
    return false;
}

void TPeerRegistry::Forget(const std::string& address) {
    auto it = Registry.find(address);
    if (it == Registry.end())
        return;
    Entry.Leave({address, it->second.Since, it->second.Trust});
    Registry.erase(it);
}

void TPeerRegistry::Evict(const std::string& address) {
    Forget(address);
    ListModel.TakeKeptMarks(address);
    int row = ListModel.FindByAddress(address);
    if (row >= 0)
        RemoveRowAt(row);
}

bool TPeerRegistry::RegisterPeer(const TDiscoveryPacket& parsed, const std::string& address) {
    const TDiscoveryPacket* packet = &parsed;
    auto it = Registry.find(address);
    if (it == Registry.end()) {
        TPeerTrust trust = TPeerTrust::Heard;
        if (!Admit(address, trust))
            return false;
        TQVUser u;
        u.Nick = packet->Nick;
        u.ComputerName = packet->ComputerName;
        u.Login = packet->Login;
        u.Address = address;
        u.UserId = packet->UserId;
        u.PeerState = packet->State;
        u.OsMajor = packet->OsMajor;
        u.OsMinor = packet->OsMinor;
        u.OsPlatform = packet->OsPlatform;
        u.VersionNumbers = packet->VersionNumbers;
        u.VersionSuffix = packet->VersionSuffix;
        u.Trust = trust;
        u.Since = Entry.Enter(address, trust);
        Registry.emplace(address, std::move(u));
        ListModel.TakeKeptMarks(address); // a peer met anew starts unticked
        AddRowFor(*packet, address);
        Host.EventSound(SoundSlot::Entry);
        if (OnPeerFirstRegistered)
            OnPeerFirstRegistered(address);
        PeerEvents.PeerSeen.Publish({*packet, address, true, true});
        return true;
    }
    TQVUser& user = it->second;
    const bool listed = user.Stale;
    if (user.Stale) {
        user.Stale = false;
        if (user.Trust == TPeerTrust::Heard) {
            Entry.Leave({address, user.Since, user.Trust});
            user.Trust = TPeerTrust::Answered;
            Entry.Enter(address, user.Trust, user.Since);
        }
        int row = AddRowFor(*packet, address);
        const TUserListModel::TKeptMarks marks = ListModel.TakeKeptMarks(address);
        ListModel.SetChecked(row, marks.Checked);
        if (marks.Current && row >= 0) {
            int icon = ListModel.Row(row).Icon;
            if (icon >= 0 && !PeerIcons::IsHighlighted(icon))
                ListModel.SetIcon(row, icon + PeerIcons::HighlightOffset);
            ListModel.SetCurrentRow(row);
            ListModel.SetSelected(row, true);
            ListModel.SetDropTarget(row, true);
            // The highlighted row is the addressee again, as if clicked.
            if (Addressee.PartnerName.empty())
                Addressee.PartnerRow = row;
        }
    }
    PeerEvents.PeerSeen.Publish({*packet, address, false, listed});
    return true;
}

void TPeerRegistry::OnWhoIsThere(CommandBlock& block) {
    // Only a request whose own bytes parse is answered (not one that the
    // zeros of the receive area complete): a few bytes that merely begin
    // with the word would otherwise buy a reply several times their size,
    // sent to whatever source they claim.
    const size_t length = static_cast<size_t>(std::max(0, block.PayloadLength));
    auto packet = TDiscoveryPacket::Parse(block.PayloadArea().substr(0, length));
    if (!packet)
        return;
    const std::string sender(block.SenderText());
    if (RegisterPeer(*packet, sender)) {
        SendDiscovery(block, false);
        return;
    }
    // Kept out, maybe among forged strangers: our WhoIsThere to it alone
    // tells it who we are as a ThereIs would, and a real peer answers it,
    // which lets it in.
    const int len = BuildDiscovery(block, true);
    TUDPServer* control = Host.ControlSocket();
    if (len < 0 || !control)
        return;
    if (control->SendTo(sender, block.Scratch, static_cast<size_t>(len)) > 0)
        Entry.Asked(sender, Clock());
}

void TPeerRegistry::OnThereIs(CommandBlock& block) {
    RegisterPeer(block);
}

void TPeerRegistry::RemoveRowAt(int row) {
    if (PeerIcons::IsHighlighted(ListModel.Row(row).Icon))
        ListModel.ClearCurrentRow();
    uint64_t partner = PartnerRowId();
    ListModel.RemoveRow(row);
    FollowPartnerRow(partner);
}

void TPeerRegistry::OnExit(CommandBlock& block) {
    std::string address(block.SenderText());
    Forget(address);
    int row = ListModel.FindByAddress(address);
    if (row < 0)
        return;
    RemoveRowAt(row);
    Host.EventSound(SoundSlot::Exit);
    if (ListModel.Count() == 0)
        ResetAddresseeKeepingLinks();
}

void TPeerRegistry::ResetAddresseeKeepingLinks() {
    // A call that runs goes on without rows: its partner's name still finds
    // the row it comes back with. Only the choices of an empty list are
    // reset.
    const std::string name = Addressee.PartnerName;
    Addressee.Reset();
    using MS = ::ManagerState;
    switch (Presence.State()) {
    case MS::Ringing:
    case MS::TalkingAlias:
    case MS::Talking:
    case MS::Busy:
    case MS::Autoresponding:
        Addressee.PartnerName = name;
        break;
    default:
        break;
    }
    PeerEvents.ListEmptied.Publish();
}

int TPeerRegistry::SetRowIcon(std::optional<SoundSlot> slot, const std::string& address, int icon) {
    int row = ListModel.FindByAddress(address);
    if (row < 0)
        return -1;
    Host.EventSound(slot);
    int current = ListModel.Row(row).Icon;
    ListModel.SetIcon(row,
                      PeerIcons::IsHighlighted(current) ? icon + PeerIcons::HighlightOffset : icon);
    return row;
}

void TPeerRegistry::OnIamAbsent(CommandBlock& block) {
    SetRowIcon(SoundSlot::Absent, std::string(block.SenderText()), 2);
}

void TPeerRegistry::OnIamComeBack(CommandBlock& block) {
    SetRowIcon(SoundSlot::ComeBack, std::string(block.SenderText()), 0);
}

void TPeerRegistry::OnRename(CommandBlock& block) {
    int row = ListModel.FindByAddress(std::string(block.SenderText()));
    if (row < 0)
        return;
    uint64_t partner = PartnerRowId();
    ListModel.SetCaption(row, std::string(TextCommands::ParseRename(block.PayloadText())));
    FollowPartnerRow(partner);
    PeerEvents.PeerRenamed.Publish(std::string(block.SenderText()));
}

void TPeerRegistry::FindPartnerRow() {
    const std::string& name = Addressee.PartnerName;
    if (name.empty())
        return;
    Addressee.PartnerRow = ListModel.FindCaption(name);
}

void TPeerRegistry::RefreshUserList() {
    ListModel.Clear();
    Addressee.PartnerRow = -1; // no rows, so no partner's row until it answers
    for (auto& [address, user] : Registry)
        user.Stale = true;
    ListModel.ClearCurrentRow();
    SendDiscovery(OwnBlock, true);
    PurgeCountdown = PurgeTicks;
    PurgeArmedSinceTick = true;
    PeerEvents.Refreshing.Publish(true);
}

void TPeerRegistry::SkipPurgeTicks(uint32_t n) {
    if (!PurgeArmedSinceTick)
        PurgeCountdown = static_cast<uint8_t>(PurgeCountdown - std::min(n, PurgeTicksAhead()));
    PurgeArmedSinceTick = false;
}

bool TPeerRegistry::TickPurge() {
    PurgeArmedSinceTick = false;
    if (PurgeCountdown == 0)
        return false;
    if (PurgeCountdown == 1) {
        PurgeStale();
        PeerEvents.Refreshing.Publish(false);
        PurgeCountdown = 0;
        return true;
    }
    --PurgeCountdown;
    return false;
}

void TPeerRegistry::PurgeStale() {
    // A wing told of a gone peer may change the registry, so every address
    // is looked up again before it is removed.
    std::vector<std::string> stale;
    for (const auto& [address, user] : Registry)
        if (user.Stale)
            stale.push_back(address);
    for (const std::string& address : stale) {
        auto it = Registry.find(address);
        if (it == Registry.end() || !it->second.Stale)
            continue;
        PeerEvents.PeerGone.Publish(address);
        Forget(address);
    }
    // Every peer that answered has taken its marks back; the rest are gone.
    ListModel.ForgetKeptMarks();
}

std::optional<bool> TPeerRegistry::ToggleAbsent() {
    if (!TOwnPresence::MayToggleAbsence(Presence.State()))
        return std::nullopt;
    const bool absent = Presence.State() == ManagerState::Idle;
    Presence.SetState(absent ? ManagerState::Absent : ManagerState::Idle);
    return absent;
}

void TPeerRegistry::AnnounceAbsence(bool absent) {
    Broadcast(TOwnPresence::AbsenceCommand(absent, Presence.Net().ComputerName));
}

void TPeerRegistry::ApplyNick(const std::string& newNick) {
    NET_INFORMATION& net = Presence.Net();
    if (newNick == net.Nick)
        return;
    net.Nick = newNick;
    Broadcast(TextCommands::BuildRename(net.Nick));
}

void TPeerRegistry::AnnounceExit() {
    Broadcast(TextCommands::BuildExit(Presence.Net().Nick));
}
