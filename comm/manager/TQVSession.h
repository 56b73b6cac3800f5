// The start-up and shut-down steps that every front end shares, in the
// order the program comes up: settings, identity, nick, then the control
// endpoint, its targets, the receive thread and the first WhoIsThere.
#pragma once

#include "net/CommandBlock.h"

#include <memory>
#include <string>

class TQVMan;
class TQVSettingsRepository;
class TUDPServer;
class TNetListenThread;
class IGuiDispatcher;
class TSound;
class TMainTimer;
class TEngineEventSounds;

class TQVSession {
public:
    static constexpr const char* ControlService = "2000";

    TQVSession(TQVMan& man, TQVSettingsRepository& repository);
    ~TQVSession();

    // AppDir from the application folder, the settings file, the messages log.
    void LoadSettings();
    // Identity with the mask text of the settings (empty: detect it).
    void SetupIdentity();
    // Nick by "NickType": 0 the computer name, 1 the login, 2 "Nickname".
    void ChooseNick();
    // The options' Apply of a typed nick: nick type 2, saved, announced.
    void SetNickname(const std::string& nick);

    // The first show's network steps. False when the control endpoint could
    // not be opened (the program still runs, silently, as it always has).
    bool StartNetwork(IGuiDispatcher& gui, const std::string& service = ControlService);
    // The first show's sound steps: the devices enumerated, the mixer opened
    // when there is a wave-input device, else "Sound card is not find" for a
    // moment; event sounds and the timer's sound icons from the engine.
    // False without a wave-input device.
    bool StartSound(TSound& sound, TMainTimer& timer);

    // The network side of the Exit action: sessions ended, "Exit" said, the
    // receive thread stopped.
    void Exit();

    TUDPServer* Control() const { return ControlEndpoint.get(); }

private:
    TQVMan& Man;
    TQVSettingsRepository& Repository;
    std::unique_ptr<TUDPServer> ControlEndpoint;
    std::unique_ptr<TNetListenThread> Listener;
    std::unique_ptr<TEngineEventSounds> EventSounds;
    CommandBlock ReceiveBlock;
};
