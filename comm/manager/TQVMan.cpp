#include "comm/manager/TQVMan.h"

#include "comm/present/TMainFormModel.h"
#include "net/TNetListenThread.h"
#include "net/TUDPServer.h"

TQVMan::TQVMan() {
    NoticeModel.NickOf = [this](const std::string& address) { return CurrentNick(address); };
    // The views follow the registry by its events: a rename reaches the
    // notices, a refresh greys the window's command until its purge.
    Events().PeerRenamed.Subscribe(
        [this](const std::string& address) { NoticeModel.SenderRenamed(address); });
    Events().Refreshing.Subscribe([this](bool running) {
        if (Window)
            Window->SetRefreshCommandEnabled(!running);
    });
}

void TQVMan::AttachViews(const TViews& views) {
    UserList().SetObserver(views.UserList);
    StatusModel.SetView(views.StatusBar);
    Tray = views.Tray;
    Window = views.Window;
    Placement = views.Placement;
}

// Only the window still attached may detach the views, so a window closing after another has taken
// its place leaves the new views alone.
void TQVMan::DetachViews(const IMainWindowView* window) {
    if (Window == window)
        AttachViews({});
}

void TQVMan::SetBroadcastTargets(const std::vector<std::string>& targets) {
    // Targets are stored in Control itself, so this has an effect only once Control exists.
    if (Control)
        Control->Targets = targets;
}

void TQVMan::AttachTo(TNetListenThread& listener) {
    Registry.Router().AttachTo(listener);
    // The log lines of a batch of messages go out in one write.
    listener.OnBatch = [this](bool starting) { LogFile.Hold(starting); };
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

void TQVMan::EventSound(std::optional<SoundSlot> slot) {
    if (SoundsDisabled() || !Sounds)
        return;
    if (slot)
        Sounds->PlayAsync(SoundPath(*slot));
    else
        Sounds->Stop();
}

std::string TQVMan::MainCaption() const {
    return TMainFormModel::MainCaption(Net().Nick);
}

bool TQVMan::ToggleAbsent() {
    const std::optional<bool> absent = Registry.ToggleAbsent();
    if (!absent)
        return false;
    if (Tray) {
        std::optional<std::string> tip;
        if (*absent)
            tip = MainCaption();
        Tray->SetTrayIcon(TrayAction::Modify, TMainFormModel::AbsenceTrayImage(*absent), tip);
    }
    Registry.AnnounceAbsence(*absent);
    return true;
}

void TQVMan::EndAllSessions() {
    Events().Leaving.Publish();
    if (OnStopSoundEngine)
        OnStopSoundEngine();
    Registry.AnnounceExit();
    if (Tray)
        Tray->SetTrayIcon(TrayAction::Delete, -1, std::nullopt);
}
