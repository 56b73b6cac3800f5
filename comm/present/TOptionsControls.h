#pragma once
#include "comm/present/TIPListModel.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// What the options dialog's controls hold, as the dialog's rules read and
// set them. The widgets copy this in and out; texts are 8-bit.
struct TOptionsControls {
    static constexpr int SoundCount = 8;
    enum TDevice { TalkOut, TalkIn, ListenerOut, SpeakerIn, ConferenceOut, ConferenceIn };
    enum TLog { MultipurposeLog, MessagesLog, NetEnvironmentLog };

    // Sounds
    int SelectedSound = -1;
    std::string SoundPath;
    // View
    std::vector<std::string> LanguageEntries;
    int SelectedLanguage = -1;
    bool DesktopNotifications = true;
    // Quality page: received voice through the playout buffer (applies
    // from the next stream on).
    bool SmoothPlayback = true;
    // Autoresponder
    bool AutoPhoneUp = true;
    int AutoPhoneUpSeconds = 10;
    // Network (read-only information)
    std::string InfoNick, InfoComputerName, InfoLogin, InfoAddress;
    // Identification
    int NickType = 0;
    std::string Name;
    // Subnet
    bool UseUserSubnet = true;
    bool AutoDetection = true;
    std::string Mask;
    bool UseIPList = false;
    TIPListModel IPList;
    std::string IPEntry;
    // Sound devices: names filled once per run, positions per list (-1 none)
    std::vector<std::string> OutDevices, InDevices;
    std::array<int, 6> Devices{};
    // Audio quality
    std::vector<std::string> Frequencies;
    std::vector<uint8_t> RateIndices;
    int TalkFrequency = -1, TalkCodec = 0;
    int SpeakerFrequency = -1, SpeakerCodec = 0;
    bool Stereo = false, SixteenBit = false;
    // The microphone's clean-ups, and whether the page must say that a
    // chosen frequency leaves them off
    bool EchoCancellation = true, NoiseSuppression = true, AutomaticGain = true;
    bool ProcessingRateNote = false;
    // Logs
    std::array<bool, 3> LogEnabled{};
    std::array<std::string, 3> LogPath;
};
