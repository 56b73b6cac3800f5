#include "comm/voice/TVoiceServices.h"

#include "comm/manager/TQVMan.h"
#include "comm/peers/TOwnPresence.h"
#include "net/TUDPServer.h"

namespace {

std::unique_ptr<TUDPServer> OpenEndpoint(uint16_t port) {
    return std::make_unique<TUDPServer>("", std::to_string(port));
}

} // namespace

TVoiceServices::TVoiceServices(TQVMan& man, IVoiceEngine& engine)
    : Man(man), Engine(engine), Link(man.Peers()), MakeEndpoint(OpenEndpoint) {}

TVoiceServices::~TVoiceServices() = default;

TUDPServer* TVoiceServices::MemberEndpoint(int slot) const {
    // An out-of-range slot, NoSlot (255) included, gives null, as does a slot with no endpoint.
    return slot >= 0 && slot < SlotCount ? Members[slot].get() : nullptr;
}

void TVoiceServices::CreateVoiceEndpoint(uint16_t port) {
    Voice = MakeEndpoint(port);
    // The Answer a handler queued reaches the caller before our voice.
    if (Voice)
        Man.SendAfterControlReplies(*Voice, true);
}

void TVoiceServices::DestroyVoiceEndpoint() {
    // A stream that did not stop in time may still read the endpoint: it
    // is kept (closed only at exit) rather than freed under that thread.
    if (Voice && (Engine.PlayRunning() || Engine.CaptureRunning()))
        Retired.push_back(std::move(Voice));
    // Already null if the endpoint was retired above, so this closes it only when neither stream
    // runs.
    Voice.reset();
}

void TVoiceServices::CreateMemberEndpoint(int slot, uint16_t port) {
    if (slot < 0 || slot >= SlotCount)
        return;
    Members[slot] = MakeEndpoint(port);
    if (Members[slot])
        Man.SendAfterControlReplies(*Members[slot], false);
}

void TVoiceServices::DestroyMemberEndpoint(int slot) {
    if (slot < 0 || slot >= SlotCount)
        return;
    Members[slot].reset();
}

void TVoiceServices::DestroyMemberEndpoints() {
    for (int i = 0; i < SlotCount; ++i)
        DestroyMemberEndpoint(i);
}

void TVoiceServices::StopPlayback() {
    Engine.StopPlay();
    // The wait can end with the stream still running, which is why DestroyVoiceEndpoint checks
    // again.
    Engine.WaitPlayStopped();
}

void TVoiceServices::StopCapturing() {
    Engine.StopCapture();
    Engine.WaitCaptureStopped();
}

ManagerState TVoiceServices::State() const {
    return Man.State();
}

void TVoiceServices::SetState(ManagerState state) {
    Man.SetState(state);
}

// Compares exactly: TalkingAlias does not match Talking unless it is listed too. An empty list
// gives false.
bool TVoiceServices::InState(std::initializer_list<ManagerState> states) const {
    for (ManagerState s : states)
        if (s == Man.State())
            return true;
    return false;
}

void TVoiceServices::SendTo(const std::string& address, const std::string& bytes) {
    Man.SendTo(address, bytes);
}

void TVoiceServices::SendToAll(const std::string& bytes) {
    Man.Broadcast(bytes);
}

std::string TVoiceServices::QualityText(uint8_t quality) const {
    // The leading :: is needed: a plain call would find only this one-argument method and not
    // compile.
    return ::QualityText(quality, Texts.Quality);
}

void TVoiceServices::PermanentText(const std::string& text) {
    Man.StatusBar().ChangeStatusBarText(false, text);
}

void TVoiceServices::TemporaryText(const std::string& text) {
    Man.StatusBar().ChangeStatusBarText(true, text);
}

void TVoiceServices::Tray(int image, const std::string& tip) {
    Man.ModifyTrayIcon(image, tip);
}

void TVoiceServices::TrayIdle() {
    Tray(8, Man.MainCaption());
}

std::string TVoiceServices::LostText(const std::string& address) const {
    const int row = Man.UserList().FindByAddress(address);
    if (row < 0)
        return Texts.ConnectionLost + " " + address;
    return Texts.ConnectionLost + " " + Man.UserList().Row(row).Caption + " (" + address + ")";
}

void TVoiceServices::ComeBack(bool announce) {
    if (StopAutoresponder)
        StopAutoresponder();
    Controls.Change([](TVoiceActionState& s) { s.AbsentChecked = false; });
    if (announce)
        SendToAll(TOwnPresence::AbsenceCommand(false, Man.Net().ComputerName));
}
