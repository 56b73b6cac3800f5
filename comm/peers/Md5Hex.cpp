#include "comm/peers/Md5Hex.h"

// Nettle rather than OpenSSL's EVP: the digest is the same, but libcrypto
// costs every start several milliseconds and megabytes for its providers.
#include <nettle/md5.h>

std::string Md5Hex(const std::string& bytes) {
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&context, sizeof digest, digest);
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(sizeof digest * 2);
    for (uint8_t byte : digest) {
        out.push_back(hex[byte >> 4]);
        out.push_back(hex[byte & 0x0F]);
    }
    return out;
}
