#include "net/TReplyQueue.h"

#include <algorithm>
#include <sys/socket.h>

void TReplyQueue::Add(const sockaddr_in& to, const void* bytes, std::size_t length) {
    std::lock_guard lock(ListLock);
    List.push_back({to, std::string(static_cast<const char*>(bytes), length)});
    Count.store(List.size(), std::memory_order_release);
}

std::size_t TReplyQueue::SendAll() {
    std::lock_guard sending(SendLock);
    std::vector<TDatagram> list;
    int socket = -1;
    {
        std::lock_guard lock(ListLock);
        list.swap(List);
        Count.store(0, std::memory_order_release);
        socket = Socket;
    }
    if (socket < 0)
        return 0;
    constexpr std::size_t Chunk = 64;
    std::size_t sent = 0;
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t n = std::min(Chunk, list.size() - at);
        mmsghdr headers[Chunk]{};
        iovec areas[Chunk];
        for (std::size_t i = 0; i < n; ++i) {
            TDatagram& d = list[at + i];
            areas[i] = {d.Bytes.data(), d.Bytes.size()};
            headers[i].msg_hdr.msg_iov = &areas[i];
            headers[i].msg_hdr.msg_iovlen = 1;
            headers[i].msg_hdr.msg_name = &d.To;
            headers[i].msg_hdr.msg_namelen = sizeof d.To;
        }
        int done = sendmmsg(socket, headers, static_cast<unsigned>(n), MSG_NOSIGNAL);
        // A datagram the system refuses is skipped, as a failed SendTo is.
        const std::size_t step = done > 0 ? static_cast<std::size_t>(done) : 1;
        sent += done > 0 ? step : 0;
        at += step;
    }
    return sent;
}

void TReplyQueue::Close() {
    std::lock_guard sending(SendLock);
    std::lock_guard lock(ListLock);
    List.clear();
    Count.store(0, std::memory_order_release);
    Socket = -1;
}
