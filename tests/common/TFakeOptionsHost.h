#pragma once
// A stand-in for what the options dialog's rules ask of the rest of the
// program, for the controller's tests and the dialog's widget tests: it
// records every call and answers from its fields.

#include "comm/present/IOptionsHost.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct TFakeOptionsHost : IOptionsHost {
    std::string NickValue = "DESK-7";
    std::vector<std::string> Sent;
    std::vector<std::string> Targets;
    std::vector<std::string> Broadcast = {"192.168.1.255"};
    std::vector<std::string> Rediscovered;
    int Refreshes = 0;
    std::string Caption;
    std::vector<std::string> Languages;
    // "main FILE", "msg FILE" and "opt FILE" for the texts applied.
    std::vector<std::string> Applied;
    // Runs when the dialog's own texts are applied.
    std::function<void(const std::string&)> OptionsTexts;
    std::vector<std::pair<uint8_t, std::string>> Rates = {
        {1, "8.000"}, {2, "11.025"}, {3, "22.050"}, {4, "44.100"}, {5, "48.000"}};
    std::vector<std::string> OutputNames = {"Out 0", "Out 1"};
    std::vector<std::string> InputNames = {"In 0"};
    std::set<std::string> ExistingFiles;
    bool EveryFileExists = false;
    int Stops = 0;
    int DeviceRefreshes = 0;

    std::string ComputerName() const override { return "DESK-7"; }
    std::string Login() const override { return "olga"; }
    std::string FirstLocalAddress() const override { return "192.168.1.7"; }
    std::vector<std::string> BroadcastAddresses() const override { return Broadcast; }
    std::string Nick() const override { return NickValue; }
    void SetNick(const std::string& nick) override { NickValue = nick; }
    void SendToAll(const std::string& text) override { Sent.push_back(text); }
    void Rediscover(const std::string& mask) override { Rediscovered.push_back(mask); }
    void SetTargets(const std::vector<std::string>& t) override { Targets = t; }
    void RefreshUserList() override { ++Refreshes; }
    void SetMainCaption(const std::string& c) override { Caption = c; }
    void ListLanguageFiles(std::vector<std::string>& entries) override {
        for (const auto& l : Languages)
            if (std::find(entries.begin(), entries.end(), l) == entries.end())
                entries.push_back(l);
    }
    void ApplyMainWindowTexts(const std::string& f) override { Applied.push_back("main " + f); }
    void ApplyMessageWindowTexts(const std::string& f) override { Applied.push_back("msg " + f); }
    void ApplyOptionsDialogTexts(const std::string& f) override {
        Applied.push_back("opt " + f);
        if (OptionsTexts)
            OptionsTexts(f);
    }
    std::string KHzText() const override { return "kHz"; }
    std::vector<std::pair<uint8_t, std::string>> WaveFormats() const override { return Rates; }
    void RefreshDeviceLists() override { ++DeviceRefreshes; }
    std::optional<std::string> OutputDeviceName(uint8_t n) const override {
        return n < OutputNames.size() ? std::optional<std::string>(OutputNames[n]) : std::nullopt;
    }
    std::optional<std::string> InputDeviceName(uint8_t n) const override {
        return n < InputNames.size() ? std::optional<std::string>(InputNames[n]) : std::nullopt;
    }
    void StopAutoresponder() override { ++Stops; }
    bool SoundFileExists(const std::string& p) const override {
        return EveryFileExists || ExistingFiles.count(p);
    }
};
