#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace qv {

// The payload every echo request of ours carries.
inline constexpr char kEchoPayload[] = "quorvalan-scanner";

// An ICMP echo request (type 8) with the standard checksum.
std::vector<std::uint8_t> echoRequest(std::uint16_t identifier, std::uint16_t sequence);

// The sequence number of an echo reply (type 0) carrying `identifier`;
// nullopt for anything else.
std::optional<std::uint16_t> echoReplySequence(std::span<const std::uint8_t> message, std::uint16_t identifier);

}  // namespace qv
