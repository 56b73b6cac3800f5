/*
 * Holds what talk, radio and conference share: the voice endpoint, one endpoint per conference
 * slot, and short ways to the manager's state, control endpoint, status bar and tray. The
 * endpoints are owned here, while the manager keeps plain pointers to the slots' ones, so both
 * sides are changed together. Streams have to be stopped and waited for before their endpoints are
 * destroyed.
 */
#include "comm/voice/TVoiceLink.h"

#include "comm/manager/TMainFormModel.h"
#include "comm/manager/TQVMan.h"
#include "net/TUDPServer.h"

namespace {

std::unique_ptr<TUDPServer> OpenEndpoint(uint16_t port) {
    return std::make_unique<TUDPServer>("", std::to_string(port));
}

} // namespace

TVoiceLink::TVoiceLink(TQVMan& man, IVoiceEngine& engine)
    : Man(man), Engine(engine), MakeEndpoint(OpenEndpoint) {}

// The manager outlives this object and would otherwise keep pointers to endpoints that are about
// to be freed.
TVoiceLink::~TVoiceLink() {
    for (auto& e : Man.MemberEndpoints)
        e = nullptr;
}

TUDPServer* TVoiceLink::MemberEndpoint(int slot) const {
    return slot >= 0 && slot < SlotCount ? Members[slot].get() : nullptr;
}

// Assigning frees a former endpoint at once, so DestroyVoiceEndpoint, which looks for running
// streams, has to come first.
void TVoiceLink::CreateVoiceEndpoint(uint16_t port) {
    Voice = MakeEndpoint(port);
    if (Voice && Man.Control)
        Voice->Targets = Man.Control->Targets;
}

void TVoiceLink::DestroyVoiceEndpoint() {
    // A stream that did not stop in time may still read the endpoint: it
    // is kept (closed only at exit) rather than freed under that thread.
    if (Voice && (Engine.PlayRunning() || Engine.CaptureRunning()))
        Retired.push_back(std::move(Voice));
    // After the move above, Voice is already empty and this does nothing; otherwise it frees the
    // endpoint.
    Voice.reset();
}

void TVoiceLink::CreateMemberEndpoint(int slot, uint16_t port) {
    if (slot < 0 || slot >= SlotCount)
        return;
    Members[slot] = MakeEndpoint(port);
    Man.MemberEndpoints[slot] = Members[slot].get();
}

// Nothing is set aside here, unlike the voice endpoint, so the slot's stream must have ended
// before the call.
void TVoiceLink::DestroyMemberEndpoint(int slot) {
    if (slot < 0 || slot >= SlotCount)
        return;
    // Cleared before the reset, so that the manager does not point at a freed endpoint.
    Man.MemberEndpoints[slot] = nullptr;
    Members[slot].reset();
}

void TVoiceLink::DestroyMemberEndpoints() {
    for (int i = 0; i < SlotCount; ++i)
        DestroyMemberEndpoint(i);
}

// Waits after asking, so that a following DestroyVoiceEndpoint normally finds the stream ended and
// can free the endpoint.
void TVoiceLink::StopPlayback() {
    Engine.StopPlay();
    Engine.WaitPlayStopped();
}

void TVoiceLink::StopCapturing() {
    Engine.StopCapture();
    Engine.WaitCaptureStopped();
}

uint8_t TVoiceLink::State() const {
    return Man.ManagerState;
}

void TVoiceLink::SetState(uint8_t state) {
    Man.ManagerState = state;
}

// An empty list gives false.
bool TVoiceLink::InState(std::initializer_list<uint8_t> states) const {
    for (uint8_t s : states)
        if (s == Man.ManagerState)
            return true;
    return false;
}

// Without a control endpoint the message is dropped silently.
void TVoiceLink::SendTo(const std::string& address, const std::string& bytes) {
    if (Man.Control)
        Man.Control->SendTo(address, bytes);
}

void TVoiceLink::SendToAll(const std::string& bytes) {
    Man.Broadcast(bytes);
}

// Without the leading :: the name would find this member, which takes a single argument, and the
// call would not compile.
std::string TVoiceLink::QualityText(uint8_t quality) const {
    return ::QualityText(quality, Texts.Quality);
}

void TVoiceLink::PermanentText(const std::string& text) {
    Man.StatusBar.ChangeStatusBarText(false, text);
}

void TVoiceLink::TemporaryText(const std::string& text) {
    Man.StatusBar.ChangeStatusBarText(true, text);
}

void TVoiceLink::Tray(int image, const std::string& tip) {
    if (Man.Tray)
        Man.Tray->SetTrayIcon(TrayAction::Modify, image, tip);
}

void TVoiceLink::TrayIdle() {
    Tray(8, Man.MainCaption());
}

// A listed user is shown as the text, the caption and the address in brackets; an address not in
// the list, with a negative row, is shown alone.
std::string TVoiceLink::LostText(const std::string& address) const {
    const int row = Man.UserList.FindByAddress(address);
    if (row < 0)
        return Texts.ConnectionLost + " " + address;
    return Texts.ConnectionLost + " " + Man.UserList.Row(row).Caption + " (" + address + ")";
}

// Ends the absence: the autoresponder is stopped first, then the absent mark is cleared and shown.
// The others are told only when announce is set, so a caller can come back quietly.
void TVoiceLink::ComeBack(bool announce) {
    if (StopAutoresponder)
        StopAutoresponder();
    Controls.Change([](TVoiceControlState& s) { s.AbsentChecked = false; });
    if (announce)
        SendToAll(TMainFormModel::AbsenceCommand(false, Man.Net.ComputerName));
}
