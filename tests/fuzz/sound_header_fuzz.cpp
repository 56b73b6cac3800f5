// Any bytes: the header check must never read outside them.
#include "comm/present/TSoundFileCheck.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the input size lets the address checker see any
    // read past the end.
    std::vector<uint8_t> bytes(data, data + size);
    (void)TSoundFileCheck::HeaderIsPlayable(bytes.data(), bytes.size());
    return 0;
}
