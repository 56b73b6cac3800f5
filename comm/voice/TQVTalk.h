// Talk: a two-party call placed, answered by hand or after the auto
// phone-up wait, or answered by the autoresponder while the user is absent.
// The call is known only by the partner's address; every command from
// another address is refused or ignored. Runs on the GUI thread, except the
// autoresponder's file streaming.
#pragma once

#include "net/CommandBlock.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

class TVoiceServices;

class TQVTalk {
public:
    static constexpr const char* AutoresponderFile = ".\\Sounds\\Autoresponder.wav";
    static constexpr int CallButtonHoldTicks = 7;
    static constexpr int AutoresponderTailMs = 300;
    // How long after a call begins an Idle announcement from its partner
    // may still be one sent before the partner saw the call: a reply to a
    // discovery crosses our Call on a jittery link.
    static constexpr int64_t IdleGraceMs = 5000;

    explicit TQVTalk(TVoiceServices& voice);
    ~TQVTalk();
    TQVTalk(const TQVTalk&) = delete;
    TQVTalk& operator=(const TQVTalk&) = delete;

    // Places, answers or ends a call. While ringing, the caller's row becomes
    // the current one unless Ctrl is held.
    void TalkToggle(bool ctrlHeld = false);
    // The auto phone-up countdown ran out: the talk button goes down and
    // the call is answered.
    void AutoAnswer();
    // A notification's Answer and Decline: only while the call rings.
    void Answer();
    void Decline();
    // Makes `row` the current row and the partner row, as a click does.
    void SelectRow(int row);

    void OnCall(CommandBlock& block);
    void OnAnswer(CommandBlock& block);
    void OnBusy(CommandBlock& block);
    void OnStopCall(CommandBlock& block);
    // The partner ended the call, by its StopCall or by leaving the network;
    // from any other address it changes nothing.
    void PartnerStopped(const std::string& sender);

    // A main timer step. A placed call whose Answer was lost takes the
    // partner's first voice for it; an answered call whose partner has sent
    // no voice for the watch's limit is hung up as the user would.
    void CheckPartner();
    // True while the call with `address` is young enough that its Idle
    // announcement may predate our Call (see IdleGraceMs).
    bool IdleMayPredateCall(const std::string& address) const;

    // The talk part of the exit: a running call is ended with "StopCall",
    // the capture stream stopped in every state.
    void EndSessions();

    bool AutoresponderRunning() const { return Autoresponder.joinable() && !Finished; }
    // Stops the autoresponder's streaming and waits for its thread; the
    // caller still gets its "StopCall".
    void StopAutoresponder();

private:
    void MoveHighlightTo(int row);
    void EndRunningCall();
    void StartOrAnswer();
    // The partner's answer in `quality`, by its Answer or by its voice.
    void Answered(uint8_t quality);
    // Reads what waits on the paused call's voice endpoint; true once the
    // partner's voice was there, answering in `quality`.
    bool VoiceAnswered(uint8_t& quality);
    // The name an answered caller is shown by.
    std::string CallerName() const;
    void StartAutoresponder(const std::string& caller);
    void FinishAutoresponder();

    TVoiceServices& Voice;
    std::jthread Autoresponder;
    std::atomic<bool> Finished{true};
    std::string AutoresponderCaller;
    std::string SavedPartner;
    // The nick of the ringing call, for a caller that has no row.
    std::string CallerNick;
    // When the call was placed or began to ring, on the watch's clock.
    int64_t CallBeganMs = 0;
    std::vector<uint8_t> Probe; // a datagram read while waiting for the answer
};
