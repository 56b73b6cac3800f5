#include "comm/voice/TQVTalk.h"

#include "comm/manager/TMainTimer.h"
#include "comm/manager/TQVMan.h"
#include "comm/peers/PeerIcons.h"
#include "comm/voice/TVoiceServices.h"
#include "net/ManagerState.h"
#include "net/TUDPServer.h"
#include "net/VoiceCommands.h"
#include "platform/IGuiDispatcher.h"
#include "sound/ApplyQuality.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <mutex>

using MS = ManagerState;

namespace {

constexpr int ProbesPerTick = 64;

uint32_t Ipv4OfDotted(const std::string& dotted) {
    in_addr a{};
    return inet_pton(AF_INET, dotted.c_str(), &a) == 1 ? a.s_addr : 0;
}

std::string Described(const std::string& word, const std::string& name, const std::string& address,
                      const std::string& quality) {
    return word + " " + name + " (" + address + ") " + quality;
}

} // namespace

TQVTalk::TQVTalk(TVoiceServices& voice) : Voice(voice) {}

TQVTalk::~TQVTalk() {
    if (Autoresponder.joinable()) {
        Voice.Engine.StopFileStream();
        Autoresponder.request_stop();
        Autoresponder.join();
    }
}

void TQVTalk::MoveHighlightTo(int row) {
    TQVMan& man = Voice.Man;
    TUserListModel& list = man.UserList();
    int previous = list.CurrentRow();
    if (previous >= 0 && previous != row) {
        int icon = list.Row(previous).Icon;
        if (PeerIcons::IsHighlighted(icon))
            list.SetIcon(previous, icon - PeerIcons::HighlightOffset);
    }
    int icon = list.Row(row).Icon;
    if (icon >= 0 && !PeerIcons::IsHighlighted(icon))
        list.SetIcon(row, icon + PeerIcons::HighlightOffset);
    list.SetCurrentRow(row);
    man.SetPartnerRow(row);
}

void TQVTalk::SelectRow(int row) {
    if (row >= 0 && row < Voice.Man.UserList().Count())
        MoveHighlightTo(row);
}

void TQVTalk::TalkToggle(bool ctrlHeld) {
    TQVMan& man = Voice.Man;
    TVoiceLink& partner = Voice.Link;
    // A disabled action does nothing (radio or a conference is on).
    if (!Voice.Controls.State().TalkEnabled)
        return;
    const bool answering = Voice.State() == MS::Ringing;
    if (answering && !ctrlHeld) {
        int caller = man.UserList().FindByAddress(partner.PartnerAddress);
        if (caller >= 0)
            MoveHighlightTo(caller);
    }
    // A call in progress ends with its partner and a ringing call is
    // answered to its caller, whatever row is selected or left: only a new
    // call needs the row, and a row index left over from a list that has
    // since shrunk names nobody. A call whose microphone failed to start is
    // still a call to end.
    const bool hangingUp =
        Voice.Engine.CaptureRunning() || Voice.InState({MS::Talking, MS::TalkingAlias, MS::Busy});
    if (!answering && !hangingUp &&
        (man.PartnerRow() < 0 || man.PartnerRow() >= man.UserList().Count())) {
        Voice.Controls.Change([](TVoiceActionState& s) { s.TalkChecked = false; });
        Voice.TemporaryText(Voice.Texts.UserNotSelected);
        return;
    }
    Voice.Controls.ToggleForTalk();
    if (Voice.Timer)
        Voice.Timer->CallButtonTicks = CallButtonHoldTicks;
    if (Voice.InState({MS::Absent, MS::Autoresponding})) {
        Voice.SetState(MS::Idle);
        Voice.ComeBack(true);
    }
    if (hangingUp) {
        EndRunningCall();
        return;
    }
    StartOrAnswer();
    if (Voice.State() == MS::Ringing) {
        man.StopEventSound();
        if (Voice.Timer)
            Voice.Timer->AutoAnswerTicks = 0;
    }
    // The playback handler hears only the partner once the state says
    // Talking, so the state is set before its first block.
    Voice.SetState(MS::Talking);
    Voice.Engine.SelectOutputDevice(static_cast<unsigned>(man.Settings().TalkOutSoundDevice));
    Voice.Engine.StartPlayStream();
    // An answered call carries voice both ways from now on; a placed one
    // waits for its answer with no time limit.
    if (answering)
        Voice.Watch.Watch(TVoiceWatch::PlayStream);
    else
        Voice.Watch.Forget(TVoiceWatch::PlayStream);
    Voice.Controls.Change([](TVoiceActionState& s) { s.TalkChecked = true; });
}

void TQVTalk::EndRunningCall() {
    TQVMan& man = Voice.Man;
    Voice.PermanentText(std::string());
    // The partner, not whichever row is selected now.
    Voice.SendTo(Voice.Link.PartnerAddress, std::string(VoiceCommands::StopCall));
    // The capture thread sends through the voice endpoint, which goes away
    // right after: wait for it first.
    Voice.StopCapturing();
    Voice.Tray(8, man.MainCaption());
    Voice.Watch.Forget(TVoiceWatch::PlayStream);
    if (Voice.Engine.PlayRunning())
        Voice.StopPlayback();
    Voice.DestroyVoiceEndpoint();
    Voice.SetState(MS::Idle);
    Voice.Controls.Change([](TVoiceActionState& s) { s.TalkChecked = false; });
}

std::string TQVTalk::CallerName() const {
    const TQVMan& man = Voice.Man;
    const int row = man.UserList().FindByAddress(Voice.Link.PartnerAddress);
    if (row >= 0)
        return man.UserList().Row(row).Caption;
    // A caller that has no row yet is named as its Call named it, or by its
    // address when that name is empty.
    return CallerNick.empty() ? Voice.Link.PartnerAddress : CallerNick;
}

void TQVTalk::StartOrAnswer() {
    TQVMan& man = Voice.Man;
    TVoiceLink& partner = Voice.Link;
    Voice.CreateVoiceEndpoint(Voice.Ports.Talk);
    if (Voice.State() == MS::Ringing) {
        // The Call handler stored the caller's address: answer exactly there.
        man.SetPartnerName(CallerName());
        std::string text =
            Described(Voice.Texts.TalkWith, man.PartnerName(), partner.PartnerAddress,
                      Voice.QualityText(partner.PartnerQuality));
        Voice.PermanentText(text);
        Voice.Tray(6, text);
        if (!Voice.Engine.OutputSupportsRate(partner.PartnerQuality & QualityFlags::RateMask))
            partner.PartnerQuality = QualityFlags::Fallback;
        Voice.SendTo(partner.PartnerAddress, VoiceCommands::BuildAnswer(partner.PartnerQuality));
        Voice.Engine.ApplyQuality(partner.PartnerQuality, Voice.State());
    } else {
        const TUserListRow& row = man.UserList().Row(man.PartnerRow());
        man.SetPartnerName(row.Caption);
        partner.PartnerAddress = row.Address;
        CallBeganMs = Voice.Watch.NowMs();
        Voice.SendTo(row.Address,
                     VoiceCommands::BuildCall(man.Net().Nick, man.Settings().TalkQualityFlags));
        Voice.Engine.ApplyQuality(man.Settings().TalkQualityFlags, Voice.State());
        Voice.Engine.PausePlay(true);
        Voice.Engine.PauseCapture(true);
        std::string text = Described(Voice.Texts.Call, row.Caption, row.Address,
                                     Voice.QualityText(man.Settings().TalkQualityFlags));
        Voice.PermanentText(text);
        Voice.Tray(7, text);
    }
    Voice.Engine.SelectInputDevice(static_cast<unsigned>(man.Settings().TalkInSoundDevice));
    Voice.Engine.StartCaptureStream();
}

void TQVTalk::Answer() {
    if (Voice.State() == MS::Ringing)
        AutoAnswer();
}

void TQVTalk::Decline() {
    if (Voice.State() != MS::Ringing)
        return;
    TQVMan& man = Voice.Man;
    // The caller hears what a peer already in a call answers: "Busy".
    Voice.SendTo(Voice.Link.PartnerAddress, std::string(VoiceCommands::Busy));
    Voice.SetState(MS::Idle);
    man.StopEventSound();
    if (Voice.Timer)
        Voice.Timer->AutoAnswerTicks = 0;
    Voice.PermanentText(std::string());
    Voice.TrayIdle();
}

void TQVTalk::AutoAnswer() {
    Voice.Controls.Change([](TVoiceActionState& s) { s.TalkChecked = true; });
    TalkToggle(false);
}

void TQVTalk::OnCall(CommandBlock& block) {
    auto call = VoiceCommands::ParseCall(block.PayloadArea());
    if (!call)
        return;
    TQVMan& man = Voice.Man;
    TVoiceLink& partner = Voice.Link;
    const std::string sender(block.SenderText());
    const ManagerState state = Voice.State();
    if (state == MS::Talking || state == MS::Autoresponding) {
        // Two users calling each other at once both wait: a call from the
        // partner itself is not refused.
        if (sender != partner.PartnerAddress)
            Voice.SendTo(sender, std::string(VoiceCommands::Busy));
        return;
    }
    if (state == MS::Absent) {
        partner.PartnerAddress = sender;
        partner.PartnerQuality = call->Quality;
        CallBeganMs = Voice.Watch.NowMs();
        Voice.SendTo(sender, VoiceCommands::BuildAnswer(QualityFlags::Fallback));
        Voice.Engine.ApplyQuality(QualityFlags::Fallback, state);
        StartAutoresponder(sender);
        return;
    }
    const std::string text =
        Described(Voice.Texts.Call, call->Nick, sender, Voice.QualityText(call->Quality));
    if (state == MS::Idle) {
        Voice.SetState(MS::Ringing);
        if (!man.SoundsDisabled())
            Voice.Engine.PlayLoop(man.SoundPath(SoundSlot::Ringin));
        if (man.Settings().AutoPhoneUp && Voice.Timer)
            Voice.Timer->AutoAnswerTicks =
                static_cast<uint32_t>(man.Settings().AutoPhoneUpWaitTime) * 10;
        Voice.Tray(7, text);
        partner.PartnerAddress = sender;
        partner.PartnerQuality = call->Quality;
        CallerNick = call->Nick;
        CallBeganMs = Voice.Watch.NowMs();
        man.Notices().IncomingCall(call->Nick, text);
    }
    if (Voice.State() == MS::Ringing)
        Voice.PermanentText(text);
    else
        Voice.TemporaryText(text);
}

void TQVTalk::OnAnswer(CommandBlock& block) {
    const std::string sender(block.SenderText());
    if (Voice.State() != MS::Talking || sender != Voice.Link.PartnerAddress)
        return;
    Answered(VoiceCommands::ParseAnswer(block.PayloadArea()));
}

void TQVTalk::Answered(uint8_t quality) {
    TQVMan& man = Voice.Man;
    TVoiceLink& partner = Voice.Link;
    Voice.SetState(MS::Talking);
    std::string text = Described(Voice.Texts.TalkWith, man.PartnerName(), partner.PartnerAddress,
                                 Voice.QualityText(quality));
    Voice.PermanentText(text);
    Voice.Tray(6, text);
    Voice.Watch.Watch(TVoiceWatch::PlayStream);
    if (quality == man.Settings().TalkQualityFlags) {
        Voice.Engine.PauseCapture(false);
        Voice.Engine.PausePlay(false);
        return;
    }
    Voice.StopPlayback();
    Voice.StopCapturing();
    partner.PartnerQuality = quality;
    Voice.Engine.ApplyQuality(quality, Voice.State());
    Voice.Engine.SelectOutputDevice(static_cast<unsigned>(man.Settings().TalkOutSoundDevice));
    Voice.Engine.StartPlayStream();
    Voice.Engine.SelectInputDevice(static_cast<unsigned>(man.Settings().TalkInSoundDevice));
    Voice.Engine.StartCaptureStream();
}

void TQVTalk::OnBusy(CommandBlock& block) {
    TQVMan& man = Voice.Man;
    // Only a call waiting for its answer can be refused; a late "Busy"
    // must not strand an idle user in the busy state.
    if (Voice.State() != MS::Talking || block.SenderText() != Voice.Link.PartnerAddress)
        return;
    Voice.SetState(MS::Busy);
    man.PlayEventSound(SoundSlot::Busy);
    Voice.Engine.Beep();
    Voice.PermanentText(Voice.Texts.Busy);
    Voice.Tray(8, Voice.Texts.Busy);
}

void TQVTalk::OnStopCall(CommandBlock& block) {
    PartnerStopped(std::string(block.SenderText()));
}

void TQVTalk::PartnerStopped(const std::string& sender) {
    TQVMan& man = Voice.Man;
    if (sender != Voice.Link.PartnerAddress)
        return;
    switch (Voice.State()) {
    case MS::Ringing:
        Voice.SetState(MS::Idle);
        man.StopEventSound();
        if (Voice.Timer)
            Voice.Timer->AutoAnswerTicks = 0;
        break;
    case MS::TalkingAlias:
    case MS::Talking:
        Voice.Watch.Forget(TVoiceWatch::PlayStream);
        Voice.Engine.PauseCapture(false);
        Voice.StopCapturing();
        Voice.Engine.PausePlay(false);
        Voice.StopPlayback();
        Voice.Controls.Change([](TVoiceActionState& s) {
            s.TalkChecked = false;
            s.ConferenceEnabled = s.RadioEnabled = s.OptionsEnabled = true;
        });
        Voice.DestroyVoiceEndpoint();
        Voice.SetState(MS::Idle);
        break;
    case MS::Autoresponding:
        Voice.Engine.StopFileStream();
        return;
    default:
        return;
    }
    Voice.PermanentText(std::string());
    Voice.TrayIdle();
}

void TQVTalk::CheckPartner() {
    if (!Voice.InState({MS::Talking, MS::TalkingAlias}))
        return;
    if (!Voice.Watch.Watched(TVoiceWatch::PlayStream)) {
        // Placed, not answered yet: a callee that speaks to us has answered,
        // whether or not its Answer reached us.
        uint8_t quality = 0;
        if (Voice.State() == MS::Talking && VoiceAnswered(quality))
            Answered(quality);
        return;
    }
    if (!Voice.Watch.Silent(TVoiceWatch::PlayStream))
        return;
    // Hung up as the user would: a partner whose voice is lost but that is
    // alive hears it and ends the call too.
    const std::string partner = Voice.Link.PartnerAddress;
    Voice.SendTo(partner, std::string(VoiceCommands::StopCall));
    PartnerStopped(partner);
    Voice.PermanentText(Voice.LostText(partner));
}

bool TQVTalk::VoiceAnswered(uint8_t& quality) {
    // The paused streams read nothing yet, so what waits here is ours to
    // read. An answer is in our own quality or in the one every callee can
    // play; the datagram's size tells which.
    TUDPServer* endpoint = Voice.VoiceEndpoint();
    if (!endpoint)
        return false;
    const uint8_t own = Voice.Man.Settings().TalkQualityFlags;
    const uint32_t ownBytes = VoiceDatagramBytes(own, TStreamRole::Talk);
    const uint32_t fallbackBytes = VoiceDatagramBytes(QualityFlags::Fallback, TStreamRole::Talk);
    const uint32_t partner = Ipv4OfDotted(Voice.Link.PartnerAddress);
    Probe.resize(std::max(ownBytes, fallbackBytes) + 1);
    // A bounded number per tick: a flood of strangers must not hold the tick.
    for (int i = 0; i < ProbesPerTick; ++i) {
        uint32_t sender = 0;
        const int got = endpoint->ReceiveRawNow(&sender, Probe.data(), Probe.size());
        if (got < 0)
            return false;
        if (partner == 0 || sender != partner)
            continue;
        if (static_cast<uint32_t>(got) == ownBytes) {
            quality = own;
            return true;
        }
        if (static_cast<uint32_t>(got) == fallbackBytes) {
            quality = QualityFlags::Fallback;
            return true;
        }
    }
    return false;
}

bool TQVTalk::IdleMayPredateCall(const std::string& address) const {
    return address == Voice.Link.PartnerAddress &&
           Voice.InState({MS::Ringing, MS::Talking, MS::TalkingAlias, MS::Autoresponding}) &&
           Voice.Watch.NowMs() - CallBeganMs < IdleGraceMs;
}

void TQVTalk::EndSessions() {
    Voice.Watch.Forget(TVoiceWatch::PlayStream);
    if (Voice.InState({MS::Talking, MS::TalkingAlias})) {
        Voice.StopPlayback();
        Voice.SendTo(Voice.Link.PartnerAddress, std::string(VoiceCommands::StopCall));
    }
    StopAutoresponder();
    Voice.StopCapturing();
}

// --- autoresponder -----------------------------------------------------

void TQVTalk::StartAutoresponder(const std::string& caller) {
    if (Autoresponder.joinable()) {
        Autoresponder.request_stop();
        Autoresponder.join();
    }
    TVoiceLink& partner = Voice.Link;
    Voice.SetState(MS::Autoresponding);
    SavedPartner = partner.PartnerAddress;
    partner.PartnerAddress = caller;
    AutoresponderCaller = caller;
    Voice.CreateVoiceEndpoint(Voice.Ports.Talk);
    Finished = false;
    Autoresponder = std::jthread([this](std::stop_token stop) {
        Voice.Engine.StreamWaveFile(AutoresponderFile);
        // The tail lets the last block play out on the caller's side before
        // the call is ended.
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        cv.wait_for(lock, stop, std::chrono::milliseconds(AutoresponderTailMs),
                    [] { return false; });
        if (Voice.Gui)
            Voice.Gui->RunAndWait([this] { FinishAutoresponder(); }, stop);
    });
}

void TQVTalk::FinishAutoresponder() {
    if (Finished.exchange(true))
        return;
    Voice.DestroyVoiceEndpoint();
    Voice.SendTo(AutoresponderCaller, std::string(VoiceCommands::StopCall));
    Voice.Link.PartnerAddress = SavedPartner;
    if (Voice.State() == MS::Autoresponding)
        Voice.SetState(MS::Absent);
}

void TQVTalk::StopAutoresponder() {
    if (!Autoresponder.joinable())
        return;
    Voice.Engine.StopFileStream();
    Autoresponder.request_stop();
    Autoresponder.join();
    FinishAutoresponder();
}
