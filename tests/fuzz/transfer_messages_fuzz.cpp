// A peer on the other end of a transfer may send any bytes: every reader
// of the transfer's messages takes a whole message or nothing, stays within
// its limits, and what it takes is built back into the same bytes. A name
// that passes the folder's rule never climbs out of it.
#include "comm/files/TReceiveFolder.h"
#include "comm/files/TTransferMessages.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace TM = TransferMessages;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < TM::HeadSize)
        return 0;
    if (auto head = TM::ParseHead(data)) {
        if (head->BodySize > TM::MaxFrame)
            std::abort();
        if (head->Type == TM::TType::Data && head->BodySize > TM::MaxData)
            std::abort();
    }
    std::string_view body(reinterpret_cast<const char*>(data + 1), size - 1);
    if (auto files = TM::ParseOffer(body)) {
        if (files->empty() || files->size() > TM::MaxFiles)
            std::abort();
        // Built again, the offer is the same bytes behind its head.
        if (TM::Offer(*files).substr(TM::HeadSize) != body)
            std::abort();
        for (const auto& f : *files) {
            if (!TReceiveFolder::SafeName(f.Name))
                continue;
            if (f.Name.front() == '/' || f.Name == ".." || f.Name.starts_with("../") ||
                f.Name.find("/../") != std::string::npos || f.Name.ends_with("/.."))
                std::abort();
        }
    }
    if (auto offsets = TM::ParseAccept(body, data[0] % 8))
        if (TM::Accept(*offsets).substr(TM::HeadSize) != body)
            std::abort();
    if (auto digest = TM::ParseFileEnd(body))
        if (TM::FileEnd(*digest).substr(TM::HeadSize) != body)
            std::abort();
    for (char c : TM::ParseFail(body))
        if (static_cast<unsigned char>(c) < 0x20)
            std::abort();
    return 0;
}
