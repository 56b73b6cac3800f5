#pragma once
// Stand-ins for the manager and the audio engine, for widget tests and
// screenshots: they record what the windows ask of them.
#include "comm/present/TAutoresponderPage.h"
#include "tests/common/TFakeOptionsHost.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

// The options host as a desktop answers: named devices, the rates a card
// has, every sound file there.
struct TDesktopOptionsHost : TFakeOptionsHost {
    TDesktopOptionsHost() {
        Rates = {{1, "8.000"}, {2, "11.025"}, {3, "22.050"}, {4, "44.100"}};
        OutputNames = {"Built-in Audio Analog Stereo", "USB Headset"};
        InputNames = {"Built-in Microphone", "USB Headset Microphone"};
        EveryFileExists = true;
    }
};

// Only playback has a state: PlayMessage sets the flag and StopPlayAndRecord clears it. Recording
// leaves it alone, and playback does not end by itself.
struct TFakeAutoresponderAudio : IAutoresponderAudio {
    bool IsPlaying = false;
    bool MessageFileExists() const override { return true; }
    bool ManagerIdle() const override { return true; }
    bool HasInputDevice() const override { return true; }
    void ApplyQuality(uint8_t) override {}
    void PlayMessage() override { IsPlaying = true; }
    void RecordMessage() override {}
    void StopPlayAndRecord() override { IsPlaying = false; }
    bool Playing() const override { return IsPlaying; }
};

#include "comm/manager/TQVMan.h"
#include "net/CommandBlock.h"
#include "net/TDiscoveryPacket.h"

// Lets a peer announce itself to the manager as if its ThereIs had arrived.
inline void AnnouncePeer(TQVMan& man, const std::string& address, const std::string& nick,
                         ManagerState state, uint8_t platform = 2) {
    TDiscoveryPacket packet;
    packet.IsReply = true;
    packet.Nick = nick;
    packet.ComputerName = "PC-" + nick;
    packet.Login = "user";
    packet.UserId = "0123456789abcdef0123456789abcdef";
    packet.State = state;
    packet.OsMajor = 6;
    packet.OsMinor = 1;
    packet.OsPlatform = platform;
    packet.VersionNumbers = {1, 0, 0, 0};
    CommandBlock block;
    block.SetReceived(address, packet.Encode());
    man.Peers().OnThereIs(block);
}
