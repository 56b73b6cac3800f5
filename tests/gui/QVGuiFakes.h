/*
 * Lets windows and the manager run without a network, sound devices or a second peer. The two
 * fakes answer queries with fixed values and store some of the calls in public fields that a test
 * can set beforehand or read afterwards; the remaining calls do nothing. AnnouncePeer works the
 * other way round and pushes an encoded discovery reply into a real manager.
 */
#pragma once
// Stand-ins for the manager and the audio engine, for widget tests and
// screenshots: they record what the windows ask of them.
#include "comm/present/IOptionsHost.h"
#include "comm/present/TAutoresponderPage.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Sent grows by one entry per call, in order, while Targets, Caption and NickValue keep only the
// latest value. A test that counts broadcasts should therefore look at Sent.
struct TFakeOptionsHost : IOptionsHost {
    std::string NickValue = "DESK-7";
    std::vector<std::string> Sent;
    std::vector<std::string> Targets;
    std::string Caption;
    std::vector<std::string> Languages;
    std::function<void(const std::string&)> OptionsTexts;
    int Refreshes = 0;

    std::string ComputerName() const override { return "DESK-7"; }
    std::string Login() const override { return "olga"; }
    std::string FirstLocalAddress() const override { return "192.168.1.7"; }
    std::vector<std::string> BroadcastAddresses() const override { return {"192.168.1.255"}; }
    std::string Nick() const override { return NickValue; }
    void SetNick(const std::string& nick) override { NickValue = nick; }
    void SendToAll(const std::string& text) override { Sent.push_back(text); }
    void Rediscover(const std::string&) override {}
    void SetTargets(const std::vector<std::string>& t) override { Targets = t; }
    void RefreshUserList() override { ++Refreshes; }
    void SetMainCaption(const std::string& c) override { Caption = c; }
    void ListLanguageFiles(std::vector<std::string>& entries) override {
        // Entries already present stay in front and are not repeated: with {"A"} passed in and
        // Languages {"A", "B"}, the result is {"A", "B"}.
        for (const auto& l : Languages)
            if (std::find(entries.begin(), entries.end(), l) == entries.end())
                entries.push_back(l);
    }
    void ApplyMainWindowTexts(const std::string&) override {}
    void ApplyMessageWindowTexts(const std::string&) override {}
    void ApplyOptionsDialogTexts(const std::string& file) override {
        // The hook is optional. Calling an empty std::function would throw, so without one the
        // request is ignored.
        if (OptionsTexts)
            OptionsTexts(file);
    }
    std::string KHzText() const override { return "kHz"; }
    std::vector<std::pair<uint8_t, std::string>> WaveFormats() const override {
        // The numbers start at 1, so they differ from positions in the list, which start at 0.
        return {{1, "8.000"}, {2, "11.025"}, {3, "22.050"}, {4, "44.100"}};
    }
    std::optional<std::string> OutputDeviceName(uint8_t n) const override {
        const char* names[] = {"Built-in Audio Analog Stereo", "USB Headset"};
        // Devices 0 and 1 exist. From 2 on the answer is nullopt, and the check also keeps the
        // index inside the array.
        return n < 2 ? std::optional<std::string>(names[n]) : std::nullopt;
    }
    std::optional<std::string> InputDeviceName(uint8_t n) const override {
        const char* names[] = {"Built-in Microphone", "USB Headset Microphone"};
        return n < 2 ? std::optional<std::string>(names[n]) : std::nullopt;
    }
    void StopAutoresponder() override {}
    bool SoundFileExists(const std::string&) const override { return true; }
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
    // The computer name follows from the nick, so "bob" announces itself from "PC-bob".
    packet.ComputerName = "PC-" + nick;
    packet.Login = "user";
    // Every peer gets this same id, so peers made here differ by address, nick, state and
    // platform.
    packet.UserId = "0123456789abcdef0123456789abcdef";
    packet.State = state;
    packet.OsMajor = 6;
    packet.OsMinor = 1;
    packet.OsPlatform = platform;
    packet.VersionNumbers = {1, 0, 0, 0};
    CommandBlock block;
    // The packet is encoded and handed over as received bytes with the sender's address, so the
    // manager has to decode it as it would a real one.
    block.SetReceived(address, packet.Encode());
    man.OnThereIs(block);
}
