#pragma once
// The few manager fields the voice block handlers read and write. The
// manager implements it; the handlers run on the audio threads and the GUI
// thread changes these only while the streams that read them are stopped
// or paused.
#include "net/ManagerState.h"

#include <cstdint>
#include <string>

class TUDPServer;

class IVoiceBlockContext {
public:
    virtual ~IVoiceBlockContext() = default;
    virtual ManagerState State() const = 0;
    // Dotted address of the talk partner.
    virtual std::string PartnerAddress() const = 0;
    // The talk or radio voice endpoint; nullptr when none is open.
    virtual TUDPServer* VoiceEndpoint() = 0;
    // The endpoint of conference member slot `slot`; nullptr when none.
    virtual TUDPServer* MemberEndpoint(uint8_t slot) = 0;
    // Noise gate threshold for 8-bit blocks, 0 = off.
    virtual uint8_t VoiceBaffle() const = 0;
    // Whether received voice goes through the playout buffer (steady clock,
    // adaptive delay, concealment) or plays block by block as it arrives.
    virtual bool SmoothPlayback() const { return true; }
    virtual void SetOutLevel(uint8_t level) = 0;
    virtual void SetInLevel(uint8_t level) = 0;
    // A voice datagram of the heard peer arrived: `slot` is the member slot,
    // PlayStream the talk or radio stream. The manager times its peers'
    // silence by it.
    static constexpr int PlayStream = -1;
    virtual void VoiceHeard(int /*slot*/) {}
};
