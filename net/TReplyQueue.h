#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <vector>

// Replies that an endpoint holds back while the handlers of a received batch
// run, to be sent later and in order by whichever thread comes first: the
// receive thread after the batch, or a thread about to send a datagram of
// its own that must not overtake them (the first voice block after the
// Answer that a handler queued, say).
class TReplyQueue {
public:
    struct TDatagram {
        sockaddr_in To;
        std::string Bytes;
    };

    explicit TReplyQueue(int socket) : Socket(socket) {}

    void Add(const sockaddr_in& to, const void* bytes, std::size_t length);
    // Cheap enough for every voice block: a look at a counter.
    bool Waiting() const { return Count.load(std::memory_order_acquire) > 0; }
    // Sends everything queued so far, in order, from the calling thread;
    // returns how many datagrams went out. Any thread.
    std::size_t SendAll();
    // The socket is gone: what waits is dropped and nothing more is sent.
    void Close();

private:
    // Order: whoever sends holds SendLock throughout, so two senders never
    // interleave; ListLock only guards the list while it is handed over.
    std::mutex SendLock;
    std::mutex ListLock;
    std::vector<TDatagram> List;
    std::atomic<std::size_t> Count{0};
    int Socket;
};
