#pragma once

#include "net/CommandBlock.h"
#include "net/CommandWords.h"
#include "net/NET_INFORMATION.h"
#include "net/TUDPServer.h"
#include "platform/IGuiDispatcher.h"

#include <array>
#include <functional>
#include <thread>

// A command handler: reads the sender and payload of the block (and may
// build a reply in its scratch area). Runs on the GUI thread.
using TCommandHandler = std::function<void(CommandBlock&)>;

// The receive thread of the control endpoint: receives every datagram into
// the block's payload area, drops the program's own and loopback datagrams,
// matches the command word and runs its handler on the GUI thread while it
// waits for the handler to return.
class TNetListenThread {
public:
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

    // Starts receiving, at a priority above normal where the system allows.
    void Start();
    // Ends the thread and waits for it. Safe on the GUI thread, also while
    // the thread waits for a handler there (the handler is then not run).
    void Stop();
    bool Running() const { return Worker.joinable(); }

    // Steps after a receive: the drops, the match and the handler call, for
    // what the block holds now. True when a handler ran. Used by the loop,
    // and by tests and fuzzing to feed datagrams without a socket.
    bool Dispatch(std::stop_token stop = {});

private:
    void Run(std::stop_token stop);
    bool ReceiveOne(std::stop_token stop);

    TUDPServer& Endpoint;
    const NET_INFORMATION& Net;
    IGuiDispatcher& Gui;
    CommandBlock& Block;
    std::array<TCommandHandler, CommandWordCount> Handlers;
    int WakeFd = -1;
    std::jthread Worker;
};
