#include "net/TNetListenThread.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr std::string_view LoopbackPrefix = "127.0.0.";

void RaisePriority() {
    // One step above normal; refused without the right to raise priority,
    // which changes nothing but the thread's share of the processor.
    auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    int current = getpriority(PRIO_PROCESS, tid);
    if (errno == 0)
        setpriority(PRIO_PROCESS, tid, current - 1);
}

} // namespace

TNetListenThread::TNetListenThread(TUDPServer& endpoint, const NET_INFORMATION& net,
                                   IGuiDispatcher& gui, CommandBlock& block)
    : Endpoint(endpoint), Net(net), Gui(gui), Block(block),
      WakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TNetListenThread::~TNetListenThread() {
    Stop();
    if (WakeFd >= 0)
        close(WakeFd);
}

void TNetListenThread::SetHandler(TCommandWord word, TCommandHandler handler) {
    Handlers[static_cast<std::size_t>(word)] = std::move(handler);
}

void TNetListenThread::Start() {
    if (Worker.joinable())
        return;
    Worker = std::jthread([this](std::stop_token stop) { Run(stop); });
}

void TNetListenThread::Stop() {
    if (!Worker.joinable())
        return;
    Worker.request_stop();
    std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(WakeFd, &one, sizeof one);
    Worker.join();
}

void TNetListenThread::Run(std::stop_token stop) {
    RaisePriority();
    while (!stop.stop_requested()) {
        if (ReceiveOne(stop))
            Dispatch(stop);
    }
}

bool TNetListenThread::ReceiveOne(std::stop_token stop) {
    Block.ClearPayload();
    pollfd fds[2] = {{Endpoint.Socket, POLLIN, 0}, {WakeFd, POLLIN, 0}};
    // A closed or failed endpoint leaves only the wake-up to wait for, so
    // the loop does not spin on an unusable descriptor.
    nfds_t count = Endpoint.Socket >= 0 ? 2 : 1;
    pollfd* wait = count == 2 ? fds : &fds[1];
    if (poll(wait, count, -1) < 0 || stop.stop_requested())
        return false;
    if (count == 2 && (fds[0].revents & POLLNVAL)) {
        poll(&fds[1], 1, -1);
        return false;
    }
    if (count == 1 || !(fds[0].revents & (POLLIN | POLLERR)))
        return false;
    Block.PayloadLength = Endpoint.Receive(Block.Sender, Block.Payload, CommandBlock::PayloadSize);
    return true;
}

bool TNetListenThread::Dispatch(std::stop_token stop) {
    std::string_view sender = Block.SenderText();
    if (Net.IsLocalAddress(sender) || sender.starts_with(LoopbackPrefix))
        return false;
    auto word = MatchCommandWord(Block.PayloadArea());
    if (!word)
        return false;
    const TCommandHandler& handler = Handlers[static_cast<std::size_t>(*word)];
    if (!handler)
        return false;
    return Gui.RunAndWait([&] { handler(Block); }, stop);
}
