#include "net/TNetListenThread.h"

#include "net/TExtensionHello.h"
#include "platform/TExceptionReport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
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
    : Endpoint(endpoint), Net(net), Gui(gui), Block(block), Batch(BatchSize),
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
    Endpoint.SetReceiveBuffer(ReceiveBufferBytes);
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
    // The replies of the last batch are sent by this thread while the GUI
    // thread runs the next batch, or at once when no next batch waits (or
    // sooner by a thread whose own datagram must follow them).
    while (!stop.stop_requested()) {
        // Nothing may end the thread but a stop: a failure here loses at
        // most the batch at hand.
        TExceptionReport::Guard("receive thread", [&] {
            std::size_t count = ReceiveBatch();
            if (count == 0) {
                Endpoint.FlushDeferred();
                if (!WaitReadable(stop) || (count = ReceiveBatch()) == 0)
                    return;
            }
            Gui.RunAndWait([&] { RunBatch(count, stop); }, stop, [&] { Endpoint.FlushDeferred(); });
        });
    }
    Endpoint.FlushDeferred();
}

bool TNetListenThread::WaitReadable(std::stop_token stop) {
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
    return count == 2 && (fds[0].revents & (POLLIN | POLLERR));
}

std::size_t TNetListenThread::ReceiveBatch() {
    std::array<mmsghdr, BatchSize> headers{};
    std::array<iovec, BatchSize> areas{};
    std::array<sockaddr_in, BatchSize> senders{};
    for (std::size_t i = 0; i < BatchSize; ++i) {
        areas[i] = {Batch[i].Payload, CommandBlock::PayloadSize};
        headers[i].msg_hdr.msg_iov = &areas[i];
        headers[i].msg_hdr.msg_iovlen = 1;
        headers[i].msg_hdr.msg_name = &senders[i];
        headers[i].msg_hdr.msg_namelen = sizeof senders[i];
    }
    // Whatever waits, without waiting for more: a datagram longer than the
    // area keeps its first 2000 bytes, as a single receive would.
    int n = recvmmsg(Endpoint.Socket, headers.data(), BatchSize, MSG_DONTWAIT, nullptr);
    if (n <= 0)
        return 0;
    Received.fetch_add(static_cast<std::size_t>(n), std::memory_order_relaxed);
    std::size_t kept = 0;
    for (int i = 0; i < n; ++i) {
        TDatagram& d = Batch[static_cast<std::size_t>(i)];
        d.Length = headers[static_cast<std::size_t>(i)].msg_len;
        d.From = ntohl(senders[static_cast<std::size_t>(i)].sin_addr.s_addr);
        if (inet_ntop(AF_INET, &senders[static_cast<std::size_t>(i)].sin_addr, d.Sender,
                      sizeof d.Sender) == nullptr)
            d.Sender[0] = '\0';
        if (!Accept(d))
            continue;
        if (kept != static_cast<std::size_t>(i))
            std::swap(Batch[kept], d);
        ++kept;
    }
    return kept;
}

bool TNetListenThread::AcceptSender(std::uint32_t from, std::string_view sender) const {
    // Our own broadcasts come back to us; a broadcast, network, group or
    // empty source is forged, and answering it would ring a whole subnet.
    return !sender.empty() && !Net.IsUnusableSender(from) && !sender.starts_with(LoopbackPrefix);
}

bool TNetListenThread::MayReply(const sockaddr_in& to, std::size_t length) {
    const std::uint32_t address = ntohl(to.sin_addr.s_addr);
    return !Net.IsUnusableSender(address) && ReplyBudget.TakeReply(address, length);
}

bool TNetListenThread::Accept(TDatagram& d) const {
    std::string_view sender(d.Sender, strnlen(d.Sender, sizeof d.Sender));
    if (!AcceptSender(d.From, sender))
        return false;
    // Payloads are zero-padded for the handlers; a zero inside the first
    // word ends it, as in the zero-filled area.
    std::string_view text(d.Payload, strnlen(d.Payload, d.Length));
    auto word = MatchCommandWord(text);
    d.Extension = false;
    if (word && Handlers[static_cast<std::size_t>(*word)]) {
        d.Word = *word;
        return true;
    }
    d.Extension = !word && ExtensionHandler && TExtensionHello::Matches(text);
    return d.Extension;
}

void TNetListenThread::RunBatch(std::size_t count, std::stop_token stop) {
    Endpoint.DeferSends(true);
    Endpoint.ReplyGate = this;
    if (OnBatch)
        TExceptionReport::Guard("batch start", [&] { OnBatch(true); });
    for (std::size_t i = 0; i < count && !stop.stop_requested(); ++i) {
        const TDatagram& d = Batch[i];
        std::memcpy(Block.Sender, d.Sender, sizeof Block.Sender);
        Block.ClearPayload();
        std::memcpy(Block.Payload, d.Payload, d.Length);
        Block.PayloadLength = static_cast<int>(d.Length);
        ReplyBudget.Received(d.From, d.Length);
        if (d.Extension)
            RunHandler(ExtensionHandler);
        else
            RunHandler(d.Word);
    }
    if (OnBatch)
        TExceptionReport::Guard("batch end", [&] { OnBatch(false); });
    Endpoint.ReplyGate = nullptr;
    Endpoint.DeferSends(false);
}

void TNetListenThread::RunHandler(TCommandWord word) {
    RunHandler(Handlers[static_cast<std::size_t>(word)]);
}

void TNetListenThread::RunHandler(const TCommandHandler& handler) {
    // One handler that throws loses its own datagram, not the rest of the
    // batch, and never the event loop.
    TExceptionReport::Guard("command handler", [&] { handler(Block); });
    Handled.fetch_add(1, std::memory_order_relaxed);
}

bool TNetListenThread::Dispatch(std::stop_token stop) {
    std::string_view sender = Block.SenderText();
    in_addr from{};
    if (inet_pton(AF_INET, std::string(sender).c_str(), &from) != 1 ||
        !AcceptSender(ntohl(from.s_addr), sender))
        return false;
    auto word = MatchCommandWord(Block.PayloadArea());
    if (word && Handlers[static_cast<std::size_t>(*word)])
        return Gui.RunAndWait([&] { RunHandler(*word); }, stop);
    if (!word && ExtensionHandler && TExtensionHello::Matches(Block.PayloadArea()))
        return Gui.RunAndWait([&] { RunHandler(ExtensionHandler); }, stop);
    return false;
}
