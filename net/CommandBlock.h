#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

// The block that the receive thread fills and every command handler reads:
// a scratch area where replies are built, the sender's dotted address and
// the received payload. The payload area is followed by one zero byte that
// is never written, so a text that fills all 2000 bytes still ends.
struct CommandBlock {
    static constexpr std::size_t ScratchSize = 2000;
    static constexpr std::size_t SenderSize = 20;
    static constexpr std::size_t PayloadSize = 2000;

    char Scratch[ScratchSize] = {};
    char Sender[SenderSize] = {};
    char Payload[PayloadSize + 1] = {};
    // What the last receive returned (bytes, or -1); handlers go by the
    // zero-filled payload, this is for diagnostics and captures.
    int PayloadLength = 0;

    // The sender address text, up to its zero.
    std::string_view SenderText() const { return {Sender, strnlen(Sender, SenderSize)}; }
    // The whole payload area, zero bytes included; parsers never look past it.
    std::string_view PayloadArea() const { return {Payload, PayloadSize}; }
    // The payload as text: up to its first zero byte.
    std::string_view PayloadText() const { return {Payload, strnlen(Payload, PayloadSize)}; }

    void ClearPayload() {
        std::memset(Payload, 0, sizeof Payload);
        PayloadLength = 0;
    }
    // Fills sender and payload as if the datagram had been received; the
    // GUI thread uses this on a block of its own to run a handler directly.
    void SetReceived(std::string_view sender, std::string_view payload) {
        std::memset(Sender, 0, SenderSize);
        std::memcpy(Sender, sender.data(),
                    sender.size() < SenderSize ? sender.size() : SenderSize - 1);
        ClearPayload();
        std::size_t n = payload.size() < PayloadSize ? payload.size() : PayloadSize;
        std::memcpy(Payload, payload.data(), n);
        PayloadLength = static_cast<int>(n);
    }
};
