#include "comm/manager/TQVSession.h"

#include "comm/manager/TEngineEventSounds.h"
#include "comm/manager/TMainTimer.h"
#include "comm/manager/TQVMan.h"
#include "comm/peers/TNickRule.h"
#include "net/TNetListenThread.h"
#include "net/TUDPServer.h"
#include "platform/AppPaths.h"
#include "platform/TextCodec.h"
#include "settings/TQVSettingsRepository.h"
#include "sound/TSound.h"

#include <cstdio>

TQVSession::TQVSession(TQVMan& man, TQVSettingsRepository& repository)
    : Man(man), Repository(repository) {
    Man.Repository = &Repository;
}

TQVSession::~TQVSession() {
    // ReceiveBlock is declared last and so destroyed first; the thread must have stopped using it
    // before then.
    if (Listener)
        Listener->Stop();
    Man.Control = nullptr;
    if (EventSounds)
        Man.Sounds = nullptr;
}

void TQVSession::LoadSettings() {
    Man.Settings().AppDir = AppPaths::AppDir();
    // A save or a log line that fails is never silent: the status bar in
    // the window, a line on stderr in the terminal (and for the window's
    // own terminal too).
    auto report = [&man = Man](const std::string& text) {
        std::fprintf(stderr, "Quorvane: %s\n", text.c_str());
        man.StatusBar().ChangeStatusBarText(false, Utf8ToCp1251(text));
    };
    // Both reporters are in place before loading and opening, so failures there are shown too.
    // They capture the manager, not this session.
    Repository.Report = report;
    Man.MessagesLog().OnWriteError = report;
    Repository.LoadSettings(Man.Settings());
    Man.MessagesLog().Open(AppPaths::Resolve(Repository.LogFiles.MessagesPath));
}

void TQVSession::SetupIdentity() {
    Man.SetupIdentity(Repository.AutoDetection ? std::string() : Repository.IPMask);
}

void TQVSession::ChooseNick() {
    Man.Net().Nick = TNickRule::ForType(Repository.NickType, Man.Net().ComputerName,
                                        Man.Net().Login, Repository.Nickname);
}

void TQVSession::SetNickname(const std::string& nick) {
    Repository.NickType = 2;
    Repository.Nickname = TNickRule::Limited(nick);
    Repository.SaveSettings(Man.Settings());
}

bool TQVSession::StartNetwork(IGuiDispatcher& gui, const std::string& service) {
    ControlEndpoint = std::make_unique<TUDPServer>("", service);
    if (Repository.UseUserSubnet)
        ControlEndpoint->Targets = Man.Net().BroadcastAddresses;
    if (Repository.SendToAllNetIP)
        ControlEndpoint->AddTargetList(Repository.SendToAllNetIPList);
    Man.Control = ControlEndpoint.get();
    bool opened = ControlEndpoint->OpenResult() >= 0;
    if (opened) {
        Listener =
            std::make_unique<TNetListenThread>(*ControlEndpoint, Man.Net(), gui, ReceiveBlock);
        // Handlers are attached before the thread starts, so the first datagram already finds its
        // route.
        Man.AttachTo(*Listener);
        Listener->Start();
    }
    // The receive thread may already be filling ReceiveBlock, so the first announcement gets a
    // block of its own.
    CommandBlock own;
    Man.SendDiscovery(own, true);
    return opened;
}

void TQVSession::Exit() {
    Man.EndAllSessions();
    // Stopped only after "Exit" is broadcast; the destructor will call Stop() on the same listener
    // again.
    if (Listener)
        Listener->Stop();
}

bool TQVSession::StartSound(TSound& sound, TMainTimer& timer) {
    EventSounds = std::make_unique<TEngineEventSounds>(sound.EventSound());
    Man.Sounds = EventSounds.get();
    timer.PlaybackActive = [&sound] { return sound.PlayRunning(); };
    timer.RecordingActive = [&sound] { return sound.CaptureRunning(); };
    Man.OnStopSoundEngine = [&sound] {
        sound.StopFileStream();
        sound.StopPlay();
        sound.StopCapture();
        sound.StopAllMemberStreams();
        sound.EventSound().Stop();
    };
    if (!sound.EnumerateDevices()) {
        Man.StatusBar().ChangeStatusBarText(true, "Sound card is not find");
        return false;
    }
    sound.BaseSound().OpenMixer();
    return true;
}
