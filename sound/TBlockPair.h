#pragma once
// The two blocks of a stream in one page-aligned allocation, taken up to a
// whole number of pages; block n uses half n mod 2.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

class TBlockPair {
public:
    explicit TBlockPair(size_t blockBytes) : BlockBytes(blockBytes) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t total = (2 * blockBytes + page - 1) / page * page;
        Memory = static_cast<uint8_t*>(std::aligned_alloc(page, total ? total : page));
        if (Memory)
            std::memset(Memory, 0, total);
    }
    ~TBlockPair() { std::free(Memory); }
    TBlockPair(const TBlockPair&) = delete;
    TBlockPair& operator=(const TBlockPair&) = delete;

    bool Ok() const { return Memory != nullptr; }
    uint8_t* operator[](uint64_t n) const { return Memory + (n % 2) * BlockBytes; }

private:
    size_t BlockBytes;
    uint8_t* Memory;
};
