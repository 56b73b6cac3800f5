// A manager wired to a real loopback endpoint whose sends land in a second
// socket, with small recording views.
#pragma once

#include "comm/manager/TQVMan.h"
#include "net/TDiscoveryPacket.h"
#include "net/TUDPServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <vector>

// Logs the path after "play ", so a sound without a configured path still leaves the entry "play
// ".
struct RecordingSounds : IEventSoundPlayer {
    std::vector<std::string> Events;
    void PlayAsync(const std::string& path) override { Events.push_back("play " + path); }
    void Stop() override { Events.push_back("stop"); }
};

struct RecordingTray : ITrayView {
    std::vector<std::string> Events;
    // Written as action:image:tip. A missing tip becomes "-", which keeps it apart from a tip that
    // is present but empty.
    void SetTrayIcon(TrayAction a, int image, const std::optional<std::string>& tip) override {
        Events.push_back(std::to_string(static_cast<int>(a)) + ":" + std::to_string(image) + ":" +
                         tip.value_or("-"));
    }
};

// Keeps commands and icon changes in one ordered list. Meter drawings stay out of it and are
// counted apart, with a copy of the last pair of pictures, so tests can compare the event list
// exactly.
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
    std::string To; // the loopback address the datagram was sent to
    std::string Bytes;
    bool operator==(const Sent&) const = default;
};

class ManFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Sink = std::make_unique<TUDPServer>("", "0"); // any loopback address reaches it
        ASSERT_GE(Sink->OpenResult(), 0);
        Control = std::make_unique<TUDPServer>("127.0.0.1", "0");
        ASSERT_GE(Control->OpenResult(), 0);
        // Every loopback address reaches the sink; it tells them apart.
        int on = 1;
        setsockopt(Sink->OpenResult(), IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
        Control->Service = std::to_string(Sink->LocalPort());
        Control->Targets = {"127.0.0.1"};
        Man.Control = Control.get();
        Man.Sounds = &Sounds;
        Man.Tray = &Tray;
        Man.Window = &Window;
        Man.Net().Nick = "me";
        Man.Net().ComputerName = "mybox";
        Man.Net().Login = "user";
        Man.Peers().Own().UserInfo.UserId = std::string(32, 'a');
    }

    // Everything the manager sent since the last call, in order: a marker
    // sent last tells when the queue is drained, with no timing guess.
    std::vector<std::string> TakeSent() {
        std::vector<std::string> out;
        for (const Sent& s : TakeSentTo())
            out.push_back(s.Bytes);
        return out;
    }
    // The same, with the address each datagram was sent to.
    std::vector<Sent> TakeSentTo() {
        const std::string marker = "--marker--";
        // The marker travels by the same socket to the same sink as the manager's own sends, so it
        // queues up behind them.
        Control->SendTo("127.0.0.1", marker);
        std::vector<Sent> out;
        for (;;) {
            pollfd p{Sink->OpenResult(), POLLIN, 0};
            // The ten seconds are a limit for the failing case; normally poll returns as soon as a
            // datagram is there.
            if (poll(&p, 1, 10000) != 1) {
                ADD_FAILURE() << "marker never arrived";
                return out;
            }
            char buf[2100];
            // The CMSG macros read cmsghdr structures straight from this buffer, so it needs their
            // alignment.
            alignas(cmsghdr) char control[256];
            iovec io{buf, sizeof buf};
            msghdr m{};
            m.msg_iov = &io;
            m.msg_iovlen = 1;
            m.msg_control = control;
            // recvmsg overwrites this length with what it filled in, which is why the header is
            // built anew on every pass.
            m.msg_controllen = sizeof control;
            ssize_t n = recvmsg(Sink->OpenResult(), &m, 0);
            Sent got{"", std::string(buf, n > 0 ? static_cast<size_t>(n) : 0)};
            for (cmsghdr* c = CMSG_FIRSTHDR(&m); c; c = CMSG_NXTHDR(&m, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info{};
                    // Copied out, since the data behind CMSG_DATA need not be aligned for the
                    // structure.
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    char text[INET_ADDRSTRLEN] = {};
                    inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
                    got.To = text;
                }
            }
            // The marker ends the loop and is left out of the result.
            if (got.Bytes == marker)
                return out;
            out.push_back(got);
        }
    }

    // Builds the bytes with the program's own encoder. Computer name and login are derived from
    // the nick, so "bob" gives "bob-pc" and "bob-login".
    static std::string Discovery(bool reply, const std::string& nick, ManagerState state,
                                 uint8_t speakerQ = 0, const std::string& digest = "",
                                 uint8_t confQ = 0) {
        TDiscoveryPacket p;
        p.IsReply = reply;
        p.Nick = nick;
        p.ComputerName = nick + "-pc";
        p.Login = nick + "-login";
        p.UserId = std::string(32, 'b');
        p.State = state;
        p.OsMajor = 6;
        p.OsMinor = 1;
        p.OsPlatform = 2;
        p.VersionNumbers = {1, 2, 3, 4};
        p.SpeakerQuality = speakerQ;
        p.ConferenceDigest = digest;
        p.ConferenceQuality = confQ;
        return p.Encode();
    }

    // Feeds a payload through word matching and the handler table, as if it came from the given
    // address. The shared Block keeps that sender and payload afterwards. An unknown command word
    // fails the test and runs no handler.
    void Receive(const std::string& from, const std::string& payload) {
        Block.SetReceived(from, payload);
        auto word = MatchCommandWord(Block.PayloadText());
        ASSERT_TRUE(word.has_value()) << payload;
        Man.RunHandler(*word, Block);
    }
    // Uses the reply form of discovery, which announces a peer without asking for an answer.
    void Hello(const std::string& from, const std::string& nick,
               ManagerState state = ManagerState::Idle) {
        Receive(from, Discovery(true, nick, state));
    }

    // One "caption@address#icon" text per row, in list order, so a comparison covers sorting as
    // well.
    std::vector<std::string> Captions() const {
        std::vector<std::string> c;
        for (const auto& r : Man.UserList().AllRows())
            c.push_back(r.Caption + "@" + r.Address + "#" + std::to_string(r.Icon));
        return c;
    }

    // The manager holds plain pointers to the members declared before it. Members are destroyed in
    // reverse order, so these outlive Man; keep them above it.
    std::unique_ptr<TUDPServer> Sink;
    std::unique_ptr<TUDPServer> Control;
    RecordingSounds Sounds;
    RecordingTray Tray;
    RecordingWindow Window;
    TQVMan Man;
    CommandBlock Block;
};
