// SHA-256 of a stream on a thread of its own, so that checking a file costs
// a transfer no time: the transfer hands each chunk over once it has sent
// or written it and goes on with the next, in one of a few buffers that
// come back once hashed.
#pragma once

#include "comm/files/TTransferMessages.h"

#include <nettle/sha2.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class THashPipe {
public:
    static constexpr std::size_t Buffers = 4;

    explicit THashPipe(std::size_t bufferSize);
    ~THashPipe();
    THashPipe(const THashPipe&) = delete;
    THashPipe& operator=(const THashPipe&) = delete;

    // A buffer to fill; waits while all are being hashed.
    std::vector<char>& Take();
    // The first size bytes of a taken buffer, from offset, go into the hash.
    void Give(std::vector<char>& buffer, std::size_t offset, std::size_t size);
    // Gives a taken buffer back unhashed.
    void Return(std::vector<char>& buffer);
    // The digest of everything given since the last call; starts afresh.
    TransferMessages::TDigest Digest();

private:
    struct TWork {
        std::vector<char>* Buffer;
        std::size_t Offset, Size;
    };
    void Run(std::stop_token stop);

    std::vector<std::vector<char>> Pool;
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<std::vector<char>*> Free;
    std::deque<TWork> Queue;
    bool Busy = false;
    sha256_ctx Ctx;
    std::jthread Worker;
};
