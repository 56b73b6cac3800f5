// A manager wired to a real loopback endpoint whose sends land in a second
// socket, with small recording views.
#pragma once

#include "comm/manager/TQVMan.h"
#include "net/TDiscoveryPacket.h"
#include "net/TUDPServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <poll.h>
#include <string>
#include <vector>

struct RecordingSounds : IEventSoundPlayer {
    std::vector<std::string> Events;
    void PlayAsync(const std::string& path) override { Events.push_back("play " + path); }
    void Stop() override { Events.push_back("stop"); }
};

struct RecordingTray : ITrayView {
    std::vector<std::string> Events;
    void SetTrayIcon(TrayAction a, int image, const std::optional<std::string>& tip) override {
        Events.push_back(std::to_string(static_cast<int>(a)) + ":" + std::to_string(image) + ":" +
                         tip.value_or("-"));
    }
};

struct RecordingWindow : IMainWindowView {
    std::vector<std::string> Events;
    bool OptionsVisible = false;
    int MeterDraws = 0;
    TMeterPicture LastIn, LastOut;
    void SetRefreshCommandEnabled(bool e) override {
        Events.push_back(e ? "refresh on" : "refresh off");
    }
    void MinimizeApplication() override { Events.push_back("minimize"); }
    bool OptionsDialogVisible() const override { return OptionsVisible; }
    void ShowSoundIcons(bool p, bool r) override {
        Events.push_back(std::string("icons ") + (p ? "Snd" : "SndNE") + " " +
                         (r ? "Mic" : "MicNE"));
    }
    void DrawLevelMeters(const TMeterPicture& in, const TMeterPicture& out) override {
        ++MeterDraws;
        LastIn = in;
        LastOut = out;
    }
    void SetCallButtonEnabled(bool e) override { Events.push_back(e ? "call on" : "call off"); }
};

struct Sent {
    std::string To; // the sink only sees loopback; the destination is the sink
    std::string Bytes;
};

class ManFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Sink = std::make_unique<TUDPServer>("", "0"); // any loopback address reaches it
        ASSERT_GE(Sink->OpenResult(), 0);
        Control = std::make_unique<TUDPServer>("127.0.0.1", "0");
        ASSERT_GE(Control->OpenResult(), 0);
        Control->Service = std::to_string(Sink->LocalPort());
        Control->Targets = {"127.0.0.1"};
        Man.Control = Control.get();
        Man.Sounds = &Sounds;
        Man.Tray = &Tray;
        Man.Window = &Window;
        Man.Net.Nick = "me";
        Man.Net.ComputerName = "mybox";
        Man.Net.Login = "user";
        Man.UserInfo.UserId = std::string(32, 'a');
    }

    // Everything the manager sent since the last call, in order: a marker
    // sent last tells when the queue is drained, with no timing guess.
    std::vector<std::string> TakeSent() {
        const std::string marker = "--marker--";
        Control->SendTo("127.0.0.1", marker);
        std::vector<std::string> out;
        for (;;) {
            pollfd p{Sink->OpenResult(), POLLIN, 0};
            if (poll(&p, 1, 10000) != 1) {
                ADD_FAILURE() << "marker never arrived";
                return out;
            }
            char buf[2100];
            int n = Sink->Receive(nullptr, buf, sizeof buf);
            std::string got(buf, n > 0 ? static_cast<size_t>(n) : 0);
            if (got == marker)
                return out;
            out.push_back(got);
        }
    }

    static std::string Discovery(bool reply, const std::string& nick, uint8_t state,
                                 uint8_t speakerQ = 0, const std::string& digest = "",
                                 uint8_t confQ = 0) {
        TDiscoveryPacket p;
        p.IsReply = reply;
        p.Nick = nick;
        p.ComputerName = nick + "-pc";
        p.Login = nick + "-login";
        p.UserId = std::string(32, 'b');
        p.ManagerState = state;
        p.OsMajor = 6;
        p.OsMinor = 1;
        p.OsPlatform = 2;
        p.VersionNumbers = {1, 2, 3, 4};
        p.SpeakerQuality = speakerQ;
        p.ConferenceDigest = digest;
        p.ConferenceQuality = confQ;
        return p.Encode();
    }

    void Receive(const std::string& from, const std::string& payload) {
        Block.SetReceived(from, payload);
        auto word = MatchCommandWord(Block.PayloadText());
        ASSERT_TRUE(word.has_value()) << payload;
        Man.RunHandler(*word, Block);
    }
    void Hello(const std::string& from, const std::string& nick, uint8_t state = 255) {
        Receive(from, Discovery(true, nick, state));
    }

    std::vector<std::string> Captions() const {
        std::vector<std::string> c;
        for (const auto& r : Man.UserList.AllRows())
            c.push_back(r.Caption + "@" + r.Address + "#" + std::to_string(r.Icon));
        return c;
    }

    std::unique_ptr<TUDPServer> Sink;
    std::unique_ptr<TUDPServer> Control;
    RecordingSounds Sounds;
    RecordingTray Tray;
    RecordingWindow Window;
    TQVMan Man;
    CommandBlock Block;
};
