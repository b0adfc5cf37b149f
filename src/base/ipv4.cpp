/*
 * Holds an IPv4 address as a 32-bit integer with the first octet in the top byte, and parses
 * dotted quads and CIDR text strictly. CIDR text may be IPv4 or IPv6, but only an IPv4 address is
 * stored. Also derives netmasks, lists the host addresses of a prefix and formats MAC bytes as
 * text.
 */
#include "base/ipv4.h"

#include <arpa/inet.h>

#include <charconv>

#include <fmt/core.h>

namespace qv {

Ipv4 Ipv4::fromBytes(std::array<std::uint8_t, 4> b) {
    return Ipv4{(std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3]};
}

std::optional<Ipv4> Ipv4::parse(std::string_view text) {
    std::array<std::uint8_t, 4> parts{};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            if (p == end || *p != '.') return std::nullopt;
            ++p;
        }
        unsigned value = 0;
        auto [next, ec] = std::from_chars(p, end, value);
        // Rejects empty parts, values above 255 such as "256", and leading zeros such as "01",
        // while "0" itself is accepted.
        if (ec != std::errc() || next == p || value > 255 || (next - p > 1 && *p == '0')) return std::nullopt;
        parts[i] = static_cast<std::uint8_t>(value);
        p = next;
    }
    if (p != end) return std::nullopt;
    return fromBytes(parts);
}

std::array<std::uint8_t, 4> Ipv4::bytes() const {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::string Ipv4::toString() const {
    const auto b = bytes();
    return fmt::format("{}.{}.{}.{}", b[0], b[1], b[2], b[3]);
}

std::expected<IpPrefix, Error> parseCIDR(std::string_view text) {
    auto invalid = [&] { return std::unexpected(Error("invalid CIDR address: " + std::string(text))); };
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) return invalid();
    const auto addressText = text.substr(0, slash);
    const auto lengthText = text.substr(slash + 1);

    int length = 0;
    auto [next, ec] = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
    // The length must be all digits without a leading zero: "/08" fails, while "/0" and "/24"
    // pass.
    if (ec != std::errc() || next != lengthText.data() + lengthText.size() || lengthText.empty() ||
        (lengthText.size() > 1 && lengthText[0] == '0')) {
        return invalid();
    }

    IpPrefix prefix;
    prefix.prefixLength = length;
    if (auto v4 = Ipv4::parse(addressText)) {
        prefix.isIPv4 = true;
        prefix.address = *v4;
        prefix.maskBits = 32;
    } else {
        std::array<unsigned char, 16> v6{};
        const std::string copy(addressText);
        // inet_pton needs a NUL-terminated string, hence the copy; an IPv6 address is only
        // validated, so address stays default and isIPv4 false.
        if (inet_pton(AF_INET6, copy.c_str(), v6.data()) != 1) return invalid();
        prefix.maskBits = 128;
    }
    // The range depends on the family: "/33" fails for IPv4 but is valid for IPv6, up to 128.
    if (length < 0 || length > prefix.maskBits) return invalid();
    return prefix;
}

// Shifting a 32-bit value by 32 is undefined, so lengths of 0 or less return 0 directly; 24 gives
// 0xFFFFFF00.
std::uint32_t maskOf(int prefixLength) { return prefixLength <= 0 ? 0 : ~std::uint32_t{0} << (32 - prefixLength); }

std::vector<Ipv4> hostAddresses(Ipv4 address, int prefixLength) {
    const int hostBits = 32 - prefixLength;
    // Only 1 to 16 host bits (/16 to /31) give hosts; other lengths return an empty list.
    if (hostBits < 1 || hostBits > 16) return {};
    const std::uint32_t size = std::uint32_t{1} << hostBits;
    const std::uint32_t network = address.value & ~(size - 1);
    std::vector<Ipv4> hosts;
    if (size > 2) hosts.reserve(size - 2);
    // The network and broadcast addresses are skipped: a /24 yields .1 to .254, and a /31 (size 2)
    // yields none.
    for (std::uint32_t offset = 1; offset + 1 < size; ++offset) hosts.push_back(Ipv4{network + offset});
    return hosts;
}

std::string formatMAC(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += ':';
        // Each byte is printed as two lowercase hex digits, joined with colons.
        out += fmt::format("{:02x}", bytes[i]);
    }
    return out;
}

}  // namespace qv
