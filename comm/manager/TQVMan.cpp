#include "comm/manager/TQVMan.h"

#include "comm/manager/Md5Hex.h"
#include "comm/manager/PeerIcons.h"
#include "comm/manager/TMainFormModel.h"
#include "net/TNetListenThread.h"
#include "net/TUDPServer.h"
#include "net/TextCommands.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <sys/utsname.h>
#include <vector>

namespace {

// The version this build announces: a.b.c from the project, d = 0.
void ReadVersion(std::array<uint8_t, 4>& numbers, std::string& text) {
    numbers = {static_cast<uint8_t>(QV_VERSION_MAJOR), static_cast<uint8_t>(QV_VERSION_MINOR),
               static_cast<uint8_t>(QV_VERSION_PATCH), 0};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d ", QV_VERSION_MAJOR, QV_VERSION_MINOR,
                  QV_VERSION_PATCH, 0);
    text = buf;
}

void ReadOsVersion(uint8_t& major, uint8_t& minor) {
    utsname u{};
    int a = 0, b = 0;
    if (uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &a, &b) >= 1) {
        major = static_cast<uint8_t>(a);
        minor = static_cast<uint8_t>(b);
    }
}

} // namespace

TQVMan::TQVMan() {
    RegisterOwnHandlers();
    NoticeModel.NickOf = [this](const std::string& address) { return CurrentNick(address); };
}

std::string TQVMan::CurrentNick(const std::string& address) const {
    // The row shows a rename at once; the registry keeps the name it met.
    const int row = ListModel.FindByAddress(address);
    if (row >= 0)
        return ListModel.Row(row).Caption;
    const auto user = Registry.find(address);
    return user != Registry.end() ? user->second.Nick : address;
}

void TQVMan::RegisterOwnHandlers() {
    using W = TCommandWord;
    SetCommandHandler(W::WhoIsThere, [this](CommandBlock& b) { OnWhoIsThere(b); });
    SetCommandHandler(W::ThereIs, [this](CommandBlock& b) { OnThereIs(b); });
    SetCommandHandler(W::Exit, [this](CommandBlock& b) { OnExit(b); });
    SetCommandHandler(W::IamAbsent, [this](CommandBlock& b) { OnIamAbsent(b); });
    SetCommandHandler(W::IamComeBack, [this](CommandBlock& b) { OnIamComeBack(b); });
    SetCommandHandler(W::Rename, [this](CommandBlock& b) { OnRename(b); });
}

void TQVMan::SetupIdentity(const std::string& maskText) {
    ReadVersion(VersionNumbers, Version);
    VersionSuffix = ' ';
    ReadOsVersion(OsMajor, OsMinor);
    Network.SubnetMask = maskText;
    TUDPServer::DiscoverLocalNetwork(Network);
    UserInfo.UserId = Md5Hex(UserIdText);
}

void TQVMan::AttachViews(const TViews& views) {
    ListModel.SetObserver(views.UserList);
    StatusModel.SetView(views.StatusBar);
    Tray = views.Tray;
    Window = views.Window;
    Placement = views.Placement;
}

void TQVMan::DetachViews(const IMainWindowView* window) {
    if (Window == window)
        AttachViews({});
}

void TQVMan::SetBroadcastTargets(const std::vector<std::string>& targets) {
    if (Control)
        Control->Targets = targets;
}

void TQVMan::SetCommandHandler(TCommandWord word, TManagerHandler handler) {
    Handlers[static_cast<size_t>(word)] = std::move(handler);
}

void TQVMan::RunHandler(TCommandWord word, CommandBlock& block) {
    auto& h = Handlers[static_cast<size_t>(word)];
    if (h)
        h(block);
}

void TQVMan::RunExtensionHandler(CommandBlock& block) {
    if (ExtensionHandler)
        ExtensionHandler(block);
}

bool TQVMan::MarkQuorvane(const std::string& address, unsigned version) {
    auto it = Registry.find(address);
    if (it == Registry.end())
        return false;
    it->second.QuorvaneVersion = version;
    int row = ListModel.FindByAddress(address);
    if (row >= 0)
        ListModel.SetQuorvane(row, version != 0);
    return true;
}

void TQVMan::AttachTo(TNetListenThread& listener) {
    for (size_t i = 0; i < CommandWordCount; ++i) {
        auto word = static_cast<TCommandWord>(i);
        listener.SetHandler(word, [this, word](CommandBlock& b) { RunHandler(word, b); });
    }
    listener.SetExtensionHandler([this](CommandBlock& b) { RunExtensionHandler(b); });
    // The log lines of a batch of messages go out in one write.
    listener.OnBatch = [this](bool starting) { LogFile.Hold(starting); };
}

void TQVMan::Broadcast(const std::string& bytes) {
    if (Control)
        Control->SendToAll(bytes);
}

void TQVMan::SendTo(const std::string& address, const std::string& bytes) {
    if (Control)
        Control->SendTo(address, bytes);
}

void TQVMan::SendAfterControlReplies(TUDPServer& endpoint, bool withTargets) {
    if (!Control)
        return;
    if (withTargets)
        endpoint.Targets = Control->Targets;
    endpoint.SendAfterRepliesOf(*Control);
}

void TQVMan::ModifyTrayIcon(int image, const std::string& tip) {
    if (Tray)
        Tray->SetTrayIcon(TrayAction::Modify, image, tip);
}

void TQVMan::StopEventSound() {
    if (Sounds)
        Sounds->Stop();
}

int TQVMan::BuildDiscovery(CommandBlock& block, bool request) {
    TDiscoveryPacket p;
    p.IsReply = !request;
    p.Nick = Network.Nick;
    p.ComputerName = Network.ComputerName;
    p.Login = Network.Login;
    p.UserId = UserInfo.UserId;
    p.State = LocalState;
    p.OsMajor = OsMajor;
    p.OsMinor = OsMinor;
    p.OsPlatform = OsPlatform;
    p.VersionNumbers = VersionNumbers;
    p.VersionSuffix = VersionSuffix;
    p.SpeakerQuality = Record.SpeakerQualityFlags;
    if (!UserInfo.ConferencePassword.empty())
        p.ConferenceDigest = Md5Hex(UserInfo.ConferencePassword);
    p.ConferenceQuality = Record.TalkQualityFlags;
    return p.Encode(std::span<char>(block.Scratch, CommandBlock::ScratchSize));
}

void TQVMan::SendDiscovery(CommandBlock& block, bool broadcast) {
    int len = BuildDiscovery(block, broadcast);
    if (len < 0 || !Control)
        return;
    if (broadcast)
        Control->SendToAll(block.Scratch, static_cast<size_t>(len));
    else
        Control->SendTo(block.SenderText(), block.Scratch, static_cast<size_t>(len));
}

void TQVMan::AskAboutUnknownSender(CommandBlock& block) {
    if (UnknownSenderAsks.MayAsk(Clock()))
        SendDiscovery(block, true);
}

uint64_t TQVMan::PartnerRowId() const {
    int row = Addressee.PartnerRow;
    return row >= 0 && row < ListModel.Count() ? ListModel.Row(row).Id : 0;
}

void TQVMan::FollowPartnerRow(uint64_t partnerId) {
    // Rows move when others are inserted, removed or renamed in the sorted
    // list; PartnerRow must keep naming the partner's row, or none.
    if (!Addressee.PartnerName.empty())
        FindPartnerRow();
    else if (partnerId != 0)
        Addressee.PartnerRow = ListModel.FindById(partnerId);
}

int TQVMan::AddRowFor(const TDiscoveryPacket& packet, const std::string& address) {
    uint64_t partner = PartnerRowId();
    auto user = Registry.find(address);
    bool quorvane = user != Registry.end() && user->second.QuorvaneVersion != 0;
    int row =
        ListModel.AddRow(packet.Nick, address, PeerIcons::IconForPeerState(packet.State), quorvane);
    FollowPartnerRow(partner);
    return row;
}

void TQVMan::RegisterPeer(CommandBlock& block) {
    auto packet = TDiscoveryPacket::Parse(block.PayloadArea());
    if (packet) // a discovery payload cut short carries nothing to register
        RegisterPeer(*packet, std::string(block.SenderText()));
}

bool TQVMan::Admit(const std::string& address, TPeerTrust& trust) {
    const auto now = Clock();
    trust = Entry.AnswersAsk(address, now) ? TPeerTrust::Proven : TPeerTrust::Heard;
    if (trust == TPeerTrust::Heard && !Entry.TakeStranger(now))
        return false;
    return Registry.size() < Entry.Limits().Capacity || MakeRoomFor(trust);
}

bool TQVMan::MakeRoomFor(TPeerTrust trust) {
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

void TQVMan::Forget(const std::string& address) {
    auto it = Registry.find(address);
    if (it == Registry.end())
        return;
    Entry.Leave({address, it->second.Since, it->second.Trust});
    Registry.erase(it);
}

void TQVMan::Evict(const std::string& address) {
    Forget(address);
    ListModel.TakeKeptMarks(address);
    int row = ListModel.FindByAddress(address);
    if (row >= 0)
        RemoveRowAt(row);
}

bool TQVMan::RegisterPeer(const TDiscoveryPacket& parsed, const std::string& address) {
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
        PlayEventSound(SoundSlot::Entry);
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

void TQVMan::OnWhoIsThere(CommandBlock& block) {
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
    if (len < 0 || !Control)
        return;
    if (Control->SendTo(sender, block.Scratch, static_cast<size_t>(len)) > 0)
        Entry.Asked(sender, Clock());
}

void TQVMan::OnThereIs(CommandBlock& block) {
    RegisterPeer(block);
}

void TQVMan::RemoveRowAt(int row) {
    if (PeerIcons::IsHighlighted(ListModel.Row(row).Icon))
        ListModel.ClearCurrentRow();
    uint64_t partner = PartnerRowId();
    ListModel.RemoveRow(row);
    FollowPartnerRow(partner);
}

void TQVMan::OnExit(CommandBlock& block) {
    std::string address(block.SenderText());
    Forget(address);
    int row = ListModel.FindByAddress(address);
    if (row < 0)
        return;
    RemoveRowAt(row);
    PlayEventSound(SoundSlot::Exit);
    if (ListModel.Count() == 0)
        ResetAddresseeKeepingLinks();
}

void TQVMan::ResetAddresseeKeepingLinks() {
    // A call that runs goes on without rows: its partner's name still finds
    // the row it comes back with. Only the choices of an empty list are
    // reset.
    const std::string name = Addressee.PartnerName;
    Addressee.Reset();
    using MS = ::ManagerState;
    switch (LocalState) {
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

void TQVMan::PlayEventSound(SoundSlot slot) {
    if (SoundsDisabled() || !Sounds)
        return;
    Sounds->PlayAsync(SoundPath(slot));
}

int TQVMan::SetRowIcon(std::optional<SoundSlot> slot, const std::string& address, int icon) {
    int row = ListModel.FindByAddress(address);
    if (row < 0)
        return -1;
    if (!SoundsDisabled() && Sounds) {
        if (slot)
            Sounds->PlayAsync(SoundPath(*slot));
        else
            Sounds->Stop();
    }
    int current = ListModel.Row(row).Icon;
    ListModel.SetIcon(row,
                      PeerIcons::IsHighlighted(current) ? icon + PeerIcons::HighlightOffset : icon);
    return row;
}

void TQVMan::OnIamAbsent(CommandBlock& block) {
    SetRowIcon(SoundSlot::Absent, std::string(block.SenderText()), 2);
}

void TQVMan::OnIamComeBack(CommandBlock& block) {
    SetRowIcon(SoundSlot::ComeBack, std::string(block.SenderText()), 0);
}

void TQVMan::OnRename(CommandBlock& block) {
    int row = ListModel.FindByAddress(std::string(block.SenderText()));
    if (row < 0)
        return;
    uint64_t partner = PartnerRowId();
    ListModel.SetCaption(row, std::string(TextCommands::ParseRename(block.PayloadText())));
    FollowPartnerRow(partner);
    NoticeModel.SenderRenamed(std::string(block.SenderText()));
}

void TQVMan::SetPartnerName(std::string name) {
    Addressee.PartnerName = std::move(name);
}

void TQVMan::FindPartnerRow() {
    const std::string& name = Addressee.PartnerName;
    if (name.empty())
        return;
    Addressee.PartnerRow = ListModel.FindCaption(name);
}

void TQVMan::RefreshUserList() {
    ListModel.Clear();
    Addressee.PartnerRow = -1; // no rows, so no partner's row until it answers
    for (auto& [address, user] : Registry)
        user.Stale = true;
    ListModel.ClearCurrentRow();
    SendDiscovery(OwnBlock, true);
    PurgeCountdown = PurgeTicks;
    PurgeArmedSinceTick = true;
    if (Window)
        Window->SetRefreshCommandEnabled(false);
}

void TQVMan::SkipPurgeTicks(uint32_t n) {
    if (!PurgeArmedSinceTick)
        PurgeCountdown = static_cast<uint8_t>(PurgeCountdown - std::min(n, PurgeTicksAhead()));
    PurgeArmedSinceTick = false;
}

bool TQVMan::TickPurge() {
    PurgeArmedSinceTick = false;
    if (PurgeCountdown == 0)
        return false;
    if (PurgeCountdown == 1) {
        PurgeStale();
        if (Window)
            Window->SetRefreshCommandEnabled(true);
        PurgeCountdown = 0;
        return true;
    }
    --PurgeCountdown;
    return false;
}

void TQVMan::PurgeStale() {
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

std::string TQVMan::MainCaption() const {
    return TMainFormModel::MainCaption(Network.Nick);
}

bool TQVMan::ToggleAbsent() {
    if (!TMainFormModel::MayToggleAbsence(LocalState))
        return false;
    bool absent = LocalState == ManagerState::Idle;
    LocalState = absent ? ManagerState::Absent : ManagerState::Idle;
    if (Tray) {
        std::optional<std::string> tip;
        if (absent)
            tip = MainCaption();
        Tray->SetTrayIcon(TrayAction::Modify, TMainFormModel::AbsenceTrayImage(absent), tip);
    }
    Broadcast(TMainFormModel::AbsenceCommand(absent, Network.ComputerName));
    return true;
}

void TQVMan::ApplyNick(const std::string& newNick) {
    if (newNick == Network.Nick)
        return;
    Network.Nick = newNick;
    Broadcast(TextCommands::BuildRename(Network.Nick));
}

void TQVMan::EndAllSessions() {
    PeerEvents.Leaving.Publish();
    if (OnStopSoundEngine)
        OnStopSoundEngine();
    Broadcast(TextCommands::BuildExit(Network.Nick));
    if (Tray)
        Tray->SetTrayIcon(TrayAction::Delete, -1, std::nullopt);
}
