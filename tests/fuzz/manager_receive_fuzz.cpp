// Arbitrary datagrams through the receive thread's drops and matching into
// the manager's handlers (discovery, presence, rename, the messages, talk,
// radio and conference on an engine that plays nothing), with
// the terminal front end printing what they change. State carries over
// from one input to the next, so that Exit, Rename and the purge meet rows
// that earlier inputs made. The first byte picks the sender and now and
// then the local state, a refresh or a purge tick; the rest is the payload.
#include "comm/core/TManMessagesHost.h"
#include "comm/manager/TMainTimer.h"
#include "comm/manager/TQVMan.h"
#include "comm/messages/TMessageHandlers.h"
#include "comm/voice/IVoiceEngine.h"
#include "comm/voice/TVoiceSessions.h"
#include "net/TNetListenThread.h"
#include "net/TUDPServer.h"
#include "term/TTerminalFrontEnd.h"
#include "tests/fuzz/TSilentVoiceEngine.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string_view>

namespace {

struct Harness {
    TQVMan Man;
    TInlineGuiDispatcher Gui;
    CommandBlock Block;
    TUDPServer Endpoint{"0.0.0.0", "no-such-service"}; // never opened: sends go nowhere
    TNetListenThread Thread{Endpoint, Man.Net(), Gui, Block};
    std::FILE* Sink = std::fopen("/dev/null", "w");
    TTerminalFrontEnd Front{Man, Sink};
    TManMessagesHost Host{Man};
    TMessageList List;
    TQVMessageFormModel Form{List, Man.ViewMode()};
    TMessageHandlers Messages{Host, List, Form, nullptr, nullptr};
    TMainTimer Timer{Man};
    TSilentVoiceEngine Engine;
    TVoiceSessions Voice{Man, Engine, &Timer, &Gui};

    Harness() {
        Man.Net().SetLocalAddresses({"10.0.0.5"});
        Man.Net().Nick = "me";
        Man.Control = &Endpoint;
        Front.Attach();
        RegisterMessageHandlers(Man, Messages);
        // Voice endpoints that never open: no fixed port is taken.
        Voice.Context.MakeEndpoint = [](uint16_t) {
            return std::make_unique<TUDPServer>("0.0.0.0", "no-such-service");
        };
        Man.AttachTo(Thread);
    }
    ~Harness() { std::fclose(Sink); }
};

constexpr const char* Senders[] = {"10.0.0.1",  "10.0.0.12", "10.0.0.2", "10.0.0.5",
                                   "127.0.0.1", "10.0.0.3",  "",         "10.0.0.255"};
using MS = ManagerState;
constexpr ManagerState States[] = {
    MS::Idle,     MS::Ringing, MS::TalkingAlias,   MS::Talking,         MS::Speaker,
    MS::Listener, MS::Absent,  MS::Autoresponding, MS::ConferenceOwner, MS::ConferenceMember};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // State carries over between inputs, but not forever: the message list
    // and the chat transcript would grow without end.
    static std::unique_ptr<Harness> harness;
    static unsigned runs = 0;
    if (!harness || ++runs % 20000 == 0)
        harness = std::make_unique<Harness>();
    Harness& h = *harness;
    if (size == 0)
        return 0;
    uint8_t control = data[0];
    switch (control >> 5) {
    case 0:
        h.Man.SetState(States[control % std::size(States)]);
        h.Voice.Context.Link.PartnerAddress = Senders[control % 8];
        h.Man.Peers().Addressee.PartnerName = control & 1 ? "a" : "";
        break;
    case 1:
        h.Man.RefreshUserList();
        break;
    case 2:
        for (int i = 0; i < 50; ++i)
            h.Timer.Tick(); // the purge, and the countdowns talk arms
        break;
    default:
        break;
    }
    std::string_view payload(reinterpret_cast<const char*>(data + 1), size - 1);
    h.Block.SetReceived(Senders[(control >> 2) & 7], payload);
    h.Thread.Dispatch();
    return 0;
}
