// Any peer may send us bytes that begin with the extension word: the reader
// takes a whole hello or nothing, never reads past what arrived, and what
// it takes is built back into the same bytes (for the layout it knows) and
// read back the same.
#include "net/TExtensionHello.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Most inputs should reach the fields, not stop at the word.
    std::string bytes(TExtensionHello::Word);
    bytes += ' ';
    bytes.append(reinterpret_cast<const char*>(data), size);
    for (const std::string& input :
         {bytes, std::string(reinterpret_cast<const char*>(data), size)}) {
        auto hello = TExtensionHello::Parse(input);
        if (!hello)
            continue;
        if (hello->Port == 0 || !TExtensionHello::IsLowerHex(hello->Key, 64) ||
            !TExtensionHello::IsLowerHex(hello->Instance, 16))
            std::abort();
        if (hello->Version == 1 && hello->Build() != input)
            std::abort();
        if (TExtensionHello::Parse(hello->Build()) != hello)
            std::abort();
    }
    return 0;
}
