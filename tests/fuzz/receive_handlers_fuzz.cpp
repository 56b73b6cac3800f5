// Feeds sequences of arbitrary datagrams from a handful of senders through
// the receive thread's drops and matching into the program's own handlers
// (registry, presence, messages, chat, talk, radio, conference), with
// refreshes, purges and the absent action between them, so that handlers
// meet each other's state. Each input starts from a fresh program.
//
// Input: records of [sender byte][length high][length low][payload]. A
// sender byte of 0xF0 or more is an action instead: purge, refresh or the
// absent action.
#include "TSilentVoiceEngine.h"
#include "comm/manager/TQVMan.h"
#include "comm/voice/TVoiceSessions.h"
#include "net/TNetListenThread.h"
#include "net/TUDPServer.h"
#include "settings/TQVSettingsRepository.h"
#include "term/TTermMessages.h"
#include "term/TTerminalFrontEnd.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace {

constexpr const char* Senders[] = {"10.0.0.5",   "127.0.0.1",   "127.1.2.3", "10.0.0.12",
                                   "10.0.0.1",   "192.168.1.9", "",          "255.255.255.255",
                                   "10.0.0.120", "10.0.0.2"};

std::FILE* Sink() {
    static std::FILE* sink = std::fopen("/dev/null", "w");
    return sink;
}

// An endpoint that is never opened: sends fail at once and no port is
// taken on the machine that fuzzes.
std::unique_ptr<TUDPServer> ClosedEndpoint(std::uint16_t) {
    return std::make_unique<TUDPServer>("0.0.0.0", "no-such-service");
}

// The terminal program's composition, minus its event loop and sockets: the
// control endpoint is never opened, so every send fails at once.
struct Program {
    TQVSettingsRepository Repository;
    TQVMan Man;
    TTerminalFrontEnd Front{Man, Sink()};
    TTermMessages Messages{Man, Front};
    TSilentVoiceEngine Engine;
    TVoiceSessions Voice{Man, Engine, nullptr, nullptr};
    TUDPServer Control{"0.0.0.0", "no-such-service"};
    TInlineGuiDispatcher Gui;
    CommandBlock Block;
    TNetListenThread Thread{Control, Man.Net(), Gui, Block};

    Program() {
        Man.Repository = &Repository;
        Front.Attach();
        Man.Control = &Control;
        Control.Targets = {"10.0.0.255"};
        Man.Net().Nick = "me";
        Man.Net().ComputerName = "mybox";
        Man.Net().Login = "user";
        Man.Net().SetLocalAddresses({"10.0.0.5", "192.168.1.9"});
        Man.Peers().Own().UserInfo.UserId = std::string(32, 'a');
        Voice.Context.MakeEndpoint = ClosedEndpoint;
        Man.AttachTo(Thread);
    }

    void Act(std::uint8_t action) {
        switch (action % 3) {
        case 0:
            for (int i = 0; i < TQVMan::PurgeTicks; ++i)
                Man.TickPurge();
            break;
        case 1:
            Man.RefreshUserList();
            break;
        default:
            Man.ToggleAbsent();
            break;
        }
    }

    void Receive(std::uint8_t sender, std::string_view payload) {
        Block.SetReceived(Senders[sender % (sizeof Senders / sizeof Senders[0])], payload);
        Thread.Dispatch();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto program = std::make_unique<Program>();
    std::size_t pos = 0;
    while (pos < size) {
        std::uint8_t sender = data[pos++];
        if (sender >= 0xF0) {
            program->Act(sender);
            continue;
        }
        if (size - pos < 2)
            break;
        std::size_t length = (std::size_t{data[pos]} << 8) | data[pos + 1];
        pos += 2;
        if (length > size - pos)
            length = size - pos;
        program->Receive(sender, {reinterpret_cast<const char*>(data + pos), length});
        pos += length;
    }
    return 0;
}
