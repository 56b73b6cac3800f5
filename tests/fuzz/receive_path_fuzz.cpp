// Feeds arbitrary datagrams through the receive thread's drops and word
// matching into handlers that read every command format. The first input
// byte picks the sender (own, loopback, foreign); the rest is the payload.
#include "net/TDiscoveryPacket.h"
#include "net/TNetListenThread.h"
#include "net/TextCommands.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Every reader of the formats, run on the text a handler sees.
void ReadAll(std::string_view area, std::string_view text) {
    if (auto packet = TDiscoveryPacket::Parse(area))
        (void)packet->Encode();
    if (auto message = TextCommands::ParseMessage(text))
        (void)TextCommands::BuildMessage(message->Name, message->Text);
    (void)TextCommands::ParseChatMessage(text);
    (void)TextCommands::ParseRename(text);
    (void)TextCommands::Argument(text);
}

struct Harness {
    NET_INFORMATION Net;
    TInlineGuiDispatcher Gui;
    CommandBlock Block;
    TUDPServer Endpoint; // never opened: the input comes from the fuzzer
    TNetListenThread Thread{Endpoint, Net, Gui, Block};

    Harness() : Endpoint("0.0.0.0", "no-such-service") {
        Net.SetLocalAddresses({"10.0.0.5", "192.168.1.9"});
        for (std::size_t i = 0; i < CommandWordCount; ++i)
            Thread.SetHandler(static_cast<TCommandWord>(i), [](CommandBlock& block) {
                ReadAll(block.PayloadArea(), block.PayloadText());
            });
    }
};

constexpr const char* Senders[] = {"10.0.0.5",    "127.0.0.1", "127.1.2.3",       "10.0.0.12",
                                   "192.168.1.9", "",          "255.255.255.255", "10.0.0.1"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    if (size == 0)
        return 0;
    const char* sender = Senders[data[0] % (sizeof Senders / sizeof Senders[0])];
    std::string_view payload(reinterpret_cast<const char*>(data + 1), size - 1);
    harness.Block.SetReceived(sender, payload);
    harness.Thread.Dispatch();

    // The same readers on an exact-size heap copy, so that a read past the
    // datagram shows up under AddressSanitizer.
    std::size_t n =
        payload.size() < CommandBlock::PayloadSize ? payload.size() : CommandBlock::PayloadSize;
    auto exact = std::make_unique<char[]>(n ? n : 1);
    std::memcpy(exact.get(), payload.data(), n);
    std::string_view view(exact.get(), n);
    ReadAll(view, view.substr(0, strnlen(exact.get(), n)));
    return 0;
}
