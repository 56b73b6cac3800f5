/*
 * Gives the voice code one place to reach the manager's state, messages, status line and tray, and
 * owns the UDP endpoints for voice and for the member slots. The manager sees the member endpoints
 * through plain pointers, which are kept in step with the owners here. Stopping playback or
 * capture waits until the engine has really stopped.
 */
#include "comm/TVoiceContext.h"

#include "comm/TMainFormModel.h"
#include "comm/TQVMan.h"
#include "net/TUDPServer.h"

namespace {

std::unique_ptr<TUDPServer> OpenEndpoint(uint16_t port) {
    return std::make_unique<TUDPServer>("", std::to_string(port));
}

} // namespace

TVoiceContext::TVoiceContext(TQVMan& man, IVoiceEngine& engine)
    : Man(man), Engine(engine), MakeEndpoint(OpenEndpoint) {}

TVoiceContext::~TVoiceContext() {
    // The endpoints are freed after this body, so the manager's pointers to them are cleared
    // first.
    for (auto& e : Man.MemberEndpoints)
        e = nullptr;
}

TUDPServer* TVoiceContext::MemberEndpoint(int slot) const {
    return slot >= 0 && slot < SlotCount ? Members[slot].get() : nullptr;
}

void TVoiceContext::CreateVoiceEndpoint(uint16_t port) {
    Voice = MakeEndpoint(port);
    // Voice goes to the same targets as control traffic, copied at this moment; a maker that
    // returns null leaves no voice endpoint.
    if (Voice && Man.Control)
        Voice->Targets = Man.Control->Targets;
}

void TVoiceContext::DestroyVoiceEndpoint() {
    Voice.reset();
}

void TVoiceContext::CreateMemberEndpoint(int slot, uint16_t port) {
    // Slots outside 0 to SlotCount - 1 are ignored.
    if (slot < 0 || slot >= SlotCount)
        return;
    Members[slot] = MakeEndpoint(port);
    Man.MemberEndpoints[slot] = Members[slot].get();
}

void TVoiceContext::DestroyMemberEndpoint(int slot) {
    if (slot < 0 || slot >= SlotCount)
        return;
    // Cleared before the reset, so the manager is not left pointing at a freed endpoint.
    Man.MemberEndpoints[slot] = nullptr;
    Members[slot].reset();
}

void TVoiceContext::DestroyMemberEndpoints() {
    for (int i = 0; i < SlotCount; ++i)
        DestroyMemberEndpoint(i);
}

void TVoiceContext::WakeUp(TUDPServer* endpoint) {
    if (endpoint)
        endpoint->SendTo("127.0.0.1", " ");
}

void TVoiceContext::StopPlayback() {
    // The order matters: request the stop, send a datagram that can release a playback blocked in
    // a receive, then wait. Waiting before the wake-up could hang.
    Engine.StopPlay();
    WakeUp(Voice.get());
    Engine.WaitPlayStopped();
}

void TVoiceContext::StopCapturing() {
    Engine.StopCapture();
    Engine.WaitCaptureStopped();
}

uint8_t TVoiceContext::State() const {
    return Man.ManagerState;
}

void TVoiceContext::SetState(uint8_t state) {
    Man.ManagerState = state;
}

bool TVoiceContext::InState(std::initializer_list<uint8_t> states) const {
    for (uint8_t s : states)
        if (s == Man.ManagerState)
            return true;
    return false;
}

void TVoiceContext::SendTo(const std::string& address, const std::string& bytes) {
    if (Man.Control)
        Man.Control->SendTo(address, bytes);
}

void TVoiceContext::SendToAll(const std::string& bytes) {
    Man.Broadcast(bytes);
}

std::string TVoiceContext::QualityText(uint8_t quality) const {
    // The leading :: picks the free function; without it the name would find this method.
    return ::QualityText(quality, Texts.Quality);
}

void TVoiceContext::PermanentText(const std::string& text) {
    Man.StatusBar.ChangeStatusBarText(false, text);
}

void TVoiceContext::TemporaryText(const std::string& text) {
    Man.StatusBar.ChangeStatusBarText(true, text);
}

void TVoiceContext::Tray(int image, const std::string& tip) {
    if (Man.Tray)
        Man.Tray->SetTrayIcon(TrayAction::Modify, image, tip);
}

void TVoiceContext::TrayIdle() {
    Tray(8, Man.MainCaption());
}

void TVoiceContext::ComeBack(bool announce) {
    // The autoresponder stops before the absence box is cleared and the return is broadcast; with
    // announce false the others are not told from here.
    if (StopAutoresponder)
        StopAutoresponder();
    Controls.Change([](TVoiceControlState& s) { s.AbsentChecked = false; });
    if (announce)
        SendToAll(TMainFormModel::AbsenceCommand(false, Man.Net.ComputerName));
}
