#pragma once

#include "net/CommandBlock.h"
#include "net/CommandWords.h"
#include "net/NET_INFORMATION.h"
#include "net/TReplyBudget.h"
#include "net/TUDPServer.h"
#include "platform/IGuiDispatcher.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

// A command handler: reads the sender and payload of the block (and may
// build a reply in its scratch area). Runs on the GUI thread.
using TCommandHandler = std::function<void(CommandBlock&)>;

// The receive thread of the control endpoint: takes whatever datagrams wait
// on the socket in one batch, drops the program's own and loopback ones,
// matches the command words, and then runs the handlers of the whole batch
// on the GUI thread, in arrival order, while it waits for them. One
// hand-over per batch rather than per datagram keeps a flood from starving
// the peers that matter: the cost of the hand-over is shared by the batch.
//
// Whatever a handler sends to one address is a reply: it goes nowhere no
// peer can be, and within the reply budget of that address.
class TNetListenThread : private IReplyGate {
public:
    // Datagrams taken from the socket at once, at most.
    static constexpr std::size_t BatchSize = 128;
    // The control socket's receive buffer: the answers of a whole subnet to
    // one refresh (about 250 ThereIs of a kilobyte and more of kernel memory
    // each, all at once) with room to spare.
    static constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;

    // Everything passed in must outlive the thread; the endpoint must stay
    // open until Stop has returned.
    TNetListenThread(TUDPServer& endpoint, const NET_INFORMATION& net, IGuiDispatcher& gui,
                     CommandBlock& block);
    ~TNetListenThread();
    TNetListenThread(const TNetListenThread&) = delete;
    TNetListenThread& operator=(const TNetListenThread&) = delete;

    // Handlers are registered before Start; a word without a handler is
    // dropped like an unknown one.
    void SetHandler(TCommandWord word, TCommandHandler handler);
    // The handler of our own extension word (TExtensionHello), which no
    // command word matches; none: dropped like any unknown word.
    void SetExtensionHandler(TCommandHandler handler) { ExtensionHandler = std::move(handler); }

    // Runs on the GUI thread before (true) and after (false) each batch's
    // handlers: for work that can be done once a batch, not once a
    // datagram (writing out what the handlers buffered, say).
    std::function<void(bool starting)> OnBatch;

    // Sizes the receive buffer, then starts receiving, at a priority above normal where the system
    // allows.
    void Start();
    // Ends the thread and waits for it. Safe on the GUI thread, also while
    // the thread waits for a batch there (the batch is then not run).
    void Stop();
    bool Running() const { return Worker.joinable(); }

    // Steps after a receive: the drops, the match and the handler call, for
    // what the block holds now. True when a handler ran. For tests and
    // fuzzing, to feed datagrams without a socket.
    bool Dispatch(std::stop_token stop = {});

    // What each address may be answered; replaced (with a clock of their
    // own) only by tests, before Start.
    TReplyBudget ReplyBudget;

    // Datagrams taken from the socket and handlers run so far (any thread).
    std::size_t ReceivedCount() const { return Received.load(std::memory_order_relaxed); }
    std::size_t HandledCount() const { return Handled.load(std::memory_order_relaxed); }

private:
    struct TDatagram {
        std::uint32_t From = 0; // host order
        char Sender[CommandBlock::SenderSize];
        char Payload[CommandBlock::PayloadSize];
        std::size_t Length = 0;
        TCommandWord Word = TCommandWord::WhoIsThere;
        bool Extension = false; // the extension word, not Word
    };

    void Run(std::stop_token stop);
    bool WaitReadable(std::stop_token stop);
    std::size_t ReceiveBatch();
    bool Accept(TDatagram& datagram) const;
    bool AcceptSender(std::uint32_t from, std::string_view sender) const;
    bool MayReply(const sockaddr_in& to, std::size_t length) override;
    void RunBatch(std::size_t count, std::stop_token stop);
    void RunHandler(TCommandWord word);
    void RunHandler(const TCommandHandler& handler);

    TUDPServer& Endpoint;
    const NET_INFORMATION& Net;
    IGuiDispatcher& Gui;
    CommandBlock& Block;
    std::array<TCommandHandler, CommandWordCount> Handlers;
    TCommandHandler ExtensionHandler;
    // Filled by the receive thread; read by the GUI thread only while the
    // receive thread waits for the batch.
    std::vector<TDatagram> Batch;
    std::atomic<std::size_t> Received{0};
    std::atomic<std::size_t> Handled{0};
    int WakeFd = -1;
    std::jthread Worker;
};
