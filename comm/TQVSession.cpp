/*
 * Links the manager to the stored settings and runs the network part of its life. Settings must be
 * loaded before the identity, nick and network steps, which read the repository. The control
 * endpoint is owned here, while the manager gets a plain pointer to it that the destructor takes
 * back.
 */
#include "comm/TQVSession.h"

#include "comm/TQVMan.h"
#include "net/TNetListenThread.h"
#include "net/TUDPServer.h"
#include "platform/AppPaths.h"
#include "settings/TQVSettingsRepository.h"

TQVSession::TQVSession(TQVMan& man, TQVSettingsRepository& repository)
    : Man(man), Repository(repository) {
    Man.Repository = &Repository;
}

TQVSession::~TQVSession() {
    // The thread works on the control endpoint and Man.Net, so it stops before the pointer is
    // cleared.
    if (Listener)
        Listener->Stop();
    Man.Control = nullptr;
}

void TQVSession::LoadSettings() {
    Man.AppDir = AppPaths::AppDir();
    Repository.LoadSettings(Man);
    Man.MessagesLog.Open(AppPaths::Resolve(Repository.LogFiles.MessagesPath));
}

void TQVSession::SetupIdentity() {
    Man.SetupIdentity(Repository.AutoDetection ? std::string() : Repository.IPMask);
}

void TQVSession::ChooseNick() {
    switch (Repository.NickType) {
    case 1:
        Man.Net.Nick = Man.Net.Login;
        break;
    case 2:
        Man.Net.Nick = Repository.Nickname;
        break;
    default:
        Man.Net.Nick = Man.Net.ComputerName;
        break;
    }
}

void TQVSession::SetNickname(const std::string& nick) {
    // Type 2 makes the next ChooseNick take this name; Man.Net.Nick is not assigned here.
    Repository.NickType = 2;
    Repository.Nickname = nick;
    Repository.SaveSettings(Man);
}

bool TQVSession::StartNetwork(IGuiDispatcher& gui, const std::string& service) {
    ControlEndpoint = std::make_unique<TUDPServer>("", service);
    if (Repository.UseUserSubnet)
        ControlEndpoint->Targets = Man.Net.BroadcastAddresses;
    if (Repository.SendToAllNetIP)
        ControlEndpoint->AddTargetList(Repository.SendToAllNetIPList);
    Man.Control = ControlEndpoint.get();
    bool opened = ControlEndpoint->OpenResult() >= 0;
    if (opened) {
        Listener = std::make_unique<TNetListenThread>(*ControlEndpoint, Man.Net, gui, ReceiveBlock);
        Man.AttachTo(*Listener);
        Listener->Start();
    }
    CommandBlock own;
    // Runs even when the endpoint did not open; the caller learns of that only from the result.
    Man.SendDiscovery(own, true);
    return opened;
}

void TQVSession::Exit() {
    // Sessions end while the listener still runs and Man.Control is still set.
    Man.EndAllSessions();
    if (Listener)
        Listener->Stop();
}
