/*
 * Builds ICMP echo requests and reads the sequence number from echo replies, with multi-byte
 * fields in network byte order. A request is an 8-byte header followed by kEchoPayload without its
 * terminating NUL.
 */
#include "base/icmp_echo.h"

#include <cstring>

namespace qv {

namespace {

std::uint16_t checksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t sum = 0;
    // Sums big-endian 16-bit words into 32 bits, so carries are kept for folding.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) sum += (bytes[i] << 8) | bytes[i + 1];
    // An odd final byte counts as the high half of a word whose low byte is zero.
    if (bytes.size() % 2 != 0) sum += bytes.back() << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint16_t>(~sum);
}

void put16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) {
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value);
}

}  // namespace

std::vector<std::uint8_t> echoRequest(std::uint16_t identifier, std::uint16_t sequence) {
    // sizeof counts the terminating NUL, which the payload leaves out.
    constexpr std::size_t payloadSize = sizeof kEchoPayload - 1;
    std::vector<std::uint8_t> message(8 + payloadSize, 0);
    message[0] = 8;
    put16(message, 4, identifier);
    put16(message, 6, sequence);
    std::memcpy(message.data() + 8, kEchoPayload, payloadSize);
    // The checksum field at bytes 2 and 3 is still zero while the sum is taken, and is filled
    // last.
    put16(message, 2, checksum(message));
    return message;
}

std::optional<std::uint16_t> echoReplySequence(std::span<const std::uint8_t> message, std::uint16_t identifier) {
    // Only type 0 with code 0 is accepted; the checksum is not checked.
    if (message.size() < 8 || message[0] != 0 || message[1] != 0) return std::nullopt;
    if (((message[4] << 8) | message[5]) != identifier) return std::nullopt;
    return static_cast<std::uint16_t>((message[6] << 8) | message[7]);
}

}  // namespace qv
