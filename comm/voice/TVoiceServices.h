// What talk, radio and conference share: the manager, the audio engine, the
// controls they switch, the voice endpoints and the texts they show. Only
// one of the three holds the voice endpoint at a time, since the manager
// is in one state at a time.
#pragma once

#include "comm/voice/IVoiceEngine.h"
#include "comm/voice/TVoiceActions.h"
#include "comm/voice/TVoiceLink.h"
#include "comm/voice/TVoiceWatch.h"
#include "net/ManagerState.h"
#include "sound/QualityFlags.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TQVMan;
class TMainTimer;
class TUDPServer;
class IGuiDispatcher;

struct TVoicePorts {
    uint16_t Talk = 2001;
    uint16_t Radio = 2002;
    uint16_t ConferenceOwner = 2005;
    uint16_t ConferenceMemberBase = 2006; // + slot
};

struct TVoiceTexts {
    std::string Call = "Call";
    std::string TalkWith = "Talk with";
    std::string Busy = "Busy";
    std::string UserNotSelected = "User not selected!";
    std::string SpeakerExist = "Speaker is exist";
    std::string BroadcastQuality = "Broadcast quality";
    // A peer that fell silent: the call or conference ended without its word.
    std::string ConnectionLost = "Connection lost with";
    TQualityTexts Quality;
};

// Opens a voice endpoint bound to `port` that also sends to that port.
using TVoiceEndpointFactory = std::function<std::unique_ptr<TUDPServer>(uint16_t port)>;

class TVoiceServices {
public:
    static constexpr int SlotCount = 10;
    static constexpr uint8_t NoSlot = 255;

    TVoiceServices(TQVMan& man, IVoiceEngine& engine);
    ~TVoiceServices();

    TQVMan& Man;
    IVoiceEngine& Engine;
    TMainTimer* Timer = nullptr;
    // Where the autoresponder hands its last steps to the GUI thread.
    IGuiDispatcher* Gui = nullptr;
    TVoiceActions Controls;
    // The radio speaker, the conference and its member slots as we know them.
    TVoiceLink Link;
    // When each heard peer last sent voice.
    TVoiceWatch Watch;
    TVoiceTexts Texts;
    TVoicePorts Ports;
    TVoiceEndpointFactory MakeEndpoint;
    // Ends the autoresponder when the user comes back by any action.
    std::function<void()> StopAutoresponder;

    // The audio threads read these; they change only while no stream that
    // uses them runs.
    TUDPServer* VoiceEndpoint() const { return Voice.get(); }
    TUDPServer* MemberEndpoint(int slot) const;

    void CreateVoiceEndpoint(uint16_t port);
    void DestroyVoiceEndpoint();
    void CreateMemberEndpoint(int slot, uint16_t port);
    void DestroyMemberEndpoint(int slot);
    void DestroyMemberEndpoints();
    // StopPlay, WaitPlayStopped. The playback thread waits for datagrams
    // in short steps that look at the stop request, so no wake-up datagram
    // is sent (one lost under load would have frozen the program).
    void StopPlayback();
    void StopCapturing();

    ManagerState State() const;
    void SetState(ManagerState state);
    bool InState(std::initializer_list<ManagerState> states) const;

    void SendTo(const std::string& address, const std::string& bytes);
    void SendToAll(const std::string& bytes);

    std::string QualityText(uint8_t quality) const;
    void PermanentText(const std::string& text);
    void TemporaryText(const std::string& text);
    void Tray(int image, const std::string& tip);
    // Image 8 with the main window's caption, the idle tray.
    void TrayIdle();
    // "Connection lost with" + the peer's row caption and address, or the
    // address alone when it has no row.
    std::string LostText(const std::string& address) const;
    // The user comes back: the absent action unchecked and "IamComeBack".
    void ComeBack(bool announce);

private:
    std::unique_ptr<TUDPServer> Voice;
    std::vector<std::unique_ptr<TUDPServer>> Retired;
    std::array<std::unique_ptr<TUDPServer>, SlotCount> Members;
};
