#include "comm/voice/TVoiceSessions.h"

#include "comm/manager/TMainTimer.h"
#include "comm/manager/TQVMan.h"

TVoiceSessions::TVoiceSessions(TQVMan& man, IVoiceEngine& engine, TMainTimer* timer,
                               IGuiDispatcher* gui)
    : Context(man, engine), Talk(Context), Radio(Context), Conference(Context) {
    Context.Timer = timer;
    Context.Gui = gui;
    Context.StopAutoresponder = [this] { Talk.StopAutoresponder(); };
    RegisterHandlers();
    TPeerEvents& events = man.Events();
    Subscriptions = {
        events.PeerSeen.Subscribe([this](const TPeerSeen& seen) { PeerSeen(seen); }),
        events.PeerGone.Subscribe([this](const std::string& address) { EndLinkWith(address); }),
        events.Leaving.Subscribe([this] { EndSessions(); }),
    };
    Context.Link.OnSpeakerQualityChanged = [this](uint8_t q) { Radio.RestartListener(q); };
    if (timer) {
        timer->AutoAnswer = [this] { Talk.AutoAnswer(); };
        timer->CheckVoicePeers = [this] { CheckPeers(); };
    }
}

TVoiceSessions::~TVoiceSessions() {
    TQVMan& man = Context.Man;
    using W = TCommandWord;
    for (W w : {W::Call, W::Answer, W::Busy, W::StopCall, W::CreateSpeaker, W::DeleteSpeaker,
                W::AddListener, W::RemoveListener, W::CreateConference, W::AddUserToConference,
                W::RemoveUserFromConference, W::DisposeConference})
        man.SetCommandHandler(w, nullptr);
    TPeerEvents& events = man.Events();
    events.PeerSeen.Unsubscribe(Subscriptions[0]);
    events.PeerGone.Unsubscribe(Subscriptions[1]);
    events.Leaving.Unsubscribe(Subscriptions[2]);
    if (Context.Timer) {
        Context.Timer->AutoAnswer = nullptr;
        Context.Timer->CheckVoicePeers = nullptr;
    }
}

void TVoiceSessions::RegisterHandlers() {
    TQVMan& man = Context.Man;
    using W = TCommandWord;
    man.SetCommandHandler(W::Call, [this](CommandBlock& b) { Talk.OnCall(b); });
    man.SetCommandHandler(W::Answer, [this](CommandBlock& b) { Talk.OnAnswer(b); });
    man.SetCommandHandler(W::Busy, [this](CommandBlock& b) { Talk.OnBusy(b); });
    man.SetCommandHandler(W::StopCall, [this](CommandBlock& b) { Talk.OnStopCall(b); });
    man.SetCommandHandler(W::CreateSpeaker, [this](CommandBlock& b) { Radio.OnCreateSpeaker(b); });
    man.SetCommandHandler(W::DeleteSpeaker, [this](CommandBlock& b) { Radio.OnDeleteSpeaker(b); });
    man.SetCommandHandler(W::AddListener, [this](CommandBlock& b) { Radio.OnAddListener(b); });
    man.SetCommandHandler(W::RemoveListener,
                          [this](CommandBlock& b) { Radio.OnRemoveListener(b); });
    man.SetCommandHandler(W::CreateConference,
                          [this](CommandBlock& b) { Conference.OnCreateConference(b); });
    man.SetCommandHandler(W::AddUserToConference,
                          [this](CommandBlock& b) { Conference.OnAddUserToConference(b); });
    man.SetCommandHandler(W::RemoveUserFromConference,
                          [this](CommandBlock& b) { Conference.OnRemoveUserFromConference(b); });
    man.SetCommandHandler(W::DisposeConference,
                          [this](CommandBlock& b) { Conference.OnDisposeConference(b); });
}

void TVoiceSessions::EndSessions() {
    Radio.EndSessions();
    Talk.EndSessions();
    Conference.EndSessions();
}

void TVoiceSessions::CheckPeers() {
    Talk.CheckPartner();
    Conference.CheckParticipants();
}

void TVoiceSessions::PeerSeen(const TPeerSeen& seen) {
    // A known peer that announces itself idle has no link with us any
    // more, unless that announcement left before it saw our call.
    if (!seen.FirstHeard && seen.Packet.State == ManagerState::Idle &&
        !Talk.IdleMayPredateCall(seen.Address))
        EndLinkWith(seen.Address);
}

void TVoiceSessions::EndLinkWith(const std::string& address) {
    // What the peer's own word would have ended, by our state: its hang-up,
    // its owner's dispose, its leave from our conference, its radio's end.
    const TVoiceLink& a = Context.Link;
    using MS = ManagerState;
    switch (Context.State()) {
    case MS::Ringing:
    case MS::TalkingAlias:
    case MS::Talking:
    case MS::Autoresponding:
        Talk.PartnerStopped(address);
        return;
    case MS::ConferenceMember:
        if (a.FromOwner(address)) {
            Conference.Disposed(address, a.OwnerAddress);
            return;
        }
        [[fallthrough]];
    case MS::ConferenceOwner: {
        int slot = 0;
        if (a.FindSlot(address, slot))
            Conference.MemberLeft(address, address, slot);
        return;
    }
    default:
        if (address == a.SpeakerAddress)
            Radio.SpeakerGone(address);
        return;
    }
}
