#include "comm/files/TTransferMessages.h"

namespace TransferMessages {

namespace {

void Put(std::string& out, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xff);
}

uint64_t Get(std::string_view& in, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<uint8_t>(in[static_cast<std::size_t>(i)]);
    in.remove_prefix(static_cast<std::size_t>(bytes));
    return v;
}

std::string Frame(TType type, std::string_view body) {
    std::string out;
    Put(out, body.size() + 1, 4);
    out += static_cast<char>(type);
    out += body;
    return out;
}

} // namespace

std::string Offer(const std::vector<TOfferedFile>& files) {
    std::string body;
    Put(body, files.size(), 2);
    for (const auto& f : files) {
        Put(body, f.Name.size(), 2);
        body += f.Name;
        Put(body, f.Size, 8);
        Put(body, f.MTime, 8);
    }
    return Frame(TType::Offer, body);
}

std::string Accept(const std::vector<uint64_t>& offsets) {
    std::string body;
    Put(body, offsets.size(), 2);
    for (uint64_t o : offsets)
        Put(body, o, 8);
    return Frame(TType::Accept, body);
}

std::string Decline() {
    return Frame(TType::Decline, {});
}
std::string Done() {
    return Frame(TType::Done, {});
}

std::string DataHeader(std::size_t size) {
    std::string out;
    Put(out, size + 1, 4);
    out += static_cast<char>(TType::Data);
    return out;
}

std::string FileEnd(const TDigest& digest) {
    return Frame(TType::FileEnd,
                 std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string Fail(std::string_view reason) {
    return Frame(TType::Fail, reason.substr(0, MaxReason));
}

std::optional<THead> ParseHead(const uint8_t head[HeadSize]) {
    uint32_t length =
        (uint32_t(head[0]) << 24) | (uint32_t(head[1]) << 16) | (uint32_t(head[2]) << 8) | head[3];
    if (length == 0 || length > MaxFrame + 1)
        return std::nullopt;
    uint8_t type = head[4];
    if (type < uint8_t(TType::Offer) || type > uint8_t(TType::Fail))
        return std::nullopt;
    if (type == uint8_t(TType::Data) && length - 1 > MaxData)
        return std::nullopt;
    return THead{static_cast<TType>(type), length - 1};
}

std::optional<std::vector<TOfferedFile>> ParseOffer(std::string_view body) {
    if (body.size() < 2)
        return std::nullopt;
    std::size_t count = Get(body, 2);
    if (count == 0 || count > MaxFiles)
        return std::nullopt;
    std::vector<TOfferedFile> files;
    for (std::size_t i = 0; i < count; ++i) {
        if (body.size() < 2)
            return std::nullopt;
        std::size_t n = Get(body, 2);
        if (n == 0 || n > MaxName || body.size() < n + 16)
            return std::nullopt;
        TOfferedFile f;
        f.Name = std::string(body.substr(0, n));
        body.remove_prefix(n);
        f.Size = Get(body, 8);
        f.MTime = Get(body, 8);
        files.push_back(std::move(f));
    }
    if (!body.empty())
        return std::nullopt;
    return files;
}

std::optional<std::vector<uint64_t>> ParseAccept(std::string_view body, std::size_t files) {
    if (body.size() != 2 + 8 * files || Get(body, 2) != files)
        return std::nullopt;
    std::vector<uint64_t> offsets;
    for (std::size_t i = 0; i < files; ++i)
        offsets.push_back(Get(body, 8));
    return offsets;
}

std::optional<TDigest> ParseFileEnd(std::string_view body) {
    TDigest d{};
    if (body.size() != d.size())
        return std::nullopt;
    for (std::size_t i = 0; i < d.size(); ++i)
        d[i] = static_cast<uint8_t>(body[i]);
    return d;
}

std::string ParseFail(std::string_view body) {
    std::string out;
    for (char c : body.substr(0, MaxReason))
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    return out;
}

} // namespace TransferMessages
