// The program without its views: the settings, the manager, the sound engine
// with its card, the session, the main timer and talk, radio and conference,
// built in one order for every front end. A front end makes this, attaches
// its views to the manager and the voice controls, then starts it.
#pragma once

#include "comm/files/TFileTransfers.h"
#include "comm/manager/TMainTimer.h"
#include "comm/manager/TQVMan.h"
#include "comm/manager/TQVSession.h"
#include "comm/voice/TVoiceEngineOnSound.h"
#include "comm/voice/TVoiceSessions.h"
#include "settings/TQVLanguage.h"
#include "settings/TQVSettingsRepository.h"
#include "sound/TSound.h"

#include <memory>
#include <string>

class TAudioBackend;
class IGuiDispatcher;

class TQVCore {
public:
    // What the first show found.
    struct TStartResult {
        bool NetworkOpened = false; // false: another program holds the control port
        bool SoundCard = false;     // false: no wave-input device
        // Empty when the transfer service runs; else why no peer hears of it.
        std::string FilesError;
    };

    // backend: the sound card the command line chose (never null). gui:
    // where the receive thread and the audio threads hand work over.
    TQVCore(std::unique_ptr<TAudioBackend> backend, IGuiDispatcher& gui);
    ~TQVCore();
    TQVCore(const TQVCore&) = delete;
    TQVCore& operator=(const TQVCore&) = delete;

    // The settings file, the messages log and the program's argument text.
    void LoadSettings(const std::string& commandLine);
    // The core's own texts (voice status texts, notices) from the main
    // window's section of a language. The windows call this whenever they
    // apply a language; LoadLanguage reads the file the settings name.
    void ApplyLanguage(const TQVLanguage::Texts& mainForm);
    // ... and those of file transfer, from their own section.
    void ApplyTransferLanguage(const TQVLanguage::Texts& transfers);
    void LoadLanguage();
    // Version, addresses and user id, with the settings' mask.
    void SetupIdentity() { Session.SetupIdentity(); }
    // The first show, once the views are attached: the control endpoint, its
    // receive thread and the first WhoIsThere, then the sound devices.
    TStartResult Start(const std::string& service = TQVSession::ControlService);
    // The core's part of the Exit action: sessions ended, "Exit" said.
    void Exit() { Session.Exit(); }

    TQVSettingsRepository Repository;
    TQVMan Man;
    TSound Sound;
    TQVSession Session;
    TMainTimer Timer;
    TVoiceEngineOnSound Engine;
    TVoiceSessions Voice;
    TFileTransfers Files;

private:
    IGuiDispatcher& Gui;
};
