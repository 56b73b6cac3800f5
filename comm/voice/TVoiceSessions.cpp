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
    man.OnEndSessions = [this] { EndSessions(); };
    man.OnSpeakerQualityChanged = [this](uint8_t q) { Radio.RestartListener(q); };
    man.IdleMayPredateLink = [this](const std::string& a) { return Talk.IdleMayPredateCall(a); };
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
    man.OnEndSessions = nullptr;
    man.OnSpeakerQualityChanged = nullptr;
    man.IdleMayPredateLink = nullptr;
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
