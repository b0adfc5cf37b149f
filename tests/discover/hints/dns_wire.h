/*
 * Assembles raw DNS messages for the parser tests. Names become length-prefixed labels. Records
 * carry an owner name and rdata that are already encoded. message() writes the header, then the
 * questions, then the answer and additional records in order. The record helpers differ only in
 * type, class and the rdata they lay out.
 */
#pragma once

// Builds DNS messages byte by byte, so that tests can say exactly what a
// responder sent. Names are written uncompressed.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace qv::discover::dnswire {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kPTR = 12, kTXT = 16, kA = 1, kAAAA = 28, kSRV = 33;
// The top bit of the class is the mDNS cache-flush flag. PTR records use plain IN instead.
constexpr std::uint16_t kIN = 1, kCacheFlushIN = 0x8001;
constexpr std::uint16_t kResponse = 0x8400;  // QR and AA

// Network byte order puts the high byte first, so 8009 becomes 0x1f, 0x49.
inline void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}

// A name from its labels; a label may hold any byte, "." included.
inline Bytes labels(std::initializer_list<std::string_view> parts) {
    Bytes out;
    for (auto part : parts) {
        out.push_back(static_cast<std::uint8_t>(part.size()));
        out.insert(out.end(), part.begin(), part.end());
    }
    out.push_back(0);
    return out;
}

// A name written with dots between labels.
inline Bytes name(std::string_view dotted) {
    Bytes out;
    while (!dotted.empty()) {
        const auto dot = dotted.find('.');
        const auto label = dotted.substr(0, dot);
        out.push_back(static_cast<std::uint8_t>(label.size()));
        out.insert(out.end(), label.begin(), label.end());
        dotted = dot == std::string_view::npos ? std::string_view() : dotted.substr(dot + 1);
    }
    out.push_back(0);
    return out;
}

// owner is an encoded name and data is the finished rdata. klass defaults to cache-flush IN unless
// a helper or test sets it.
struct Record {
    Bytes owner;
    std::uint16_t type;
    Bytes data;
    std::uint16_t klass = kCacheFlushIN;
};

inline Record ptr(Bytes owner, Bytes target) { return {std::move(owner), kPTR, std::move(target), kIN}; }

inline Record srv(Bytes owner, Bytes host) {
    Bytes data{0, 0, 0, 0, 0x1f, 0x49};  // priority 0, weight 0, port 8009
    data.insert(data.end(), host.begin(), host.end());
    return {std::move(owner), kSRV, std::move(data)};
}

// Each string gets a one-byte length prefix, so an empty string adds a single zero byte and an
// empty list gives empty rdata.
inline Record txt(Bytes owner, std::initializer_list<std::string_view> strings) {
    Bytes data;
    for (auto s : strings) {
        data.push_back(static_cast<std::uint8_t>(s.size()));
        data.insert(data.end(), s.begin(), s.end());
    }
    return {std::move(owner), kTXT, std::move(data)};
}

inline Record a(Bytes owner, std::array<std::uint8_t, 4> ip) { return {std::move(owner), kA, Bytes(ip.begin(), ip.end())}; }

// Always the link-local fe80::1: an address, but not an IPv4 one.
inline Record aaaa(Bytes owner) {
    Bytes data(16, 0);
    data[0] = 0xfe;
    data[1] = 0x80;
    data[15] = 1;
    return {std::move(owner), kAAAA, std::move(data)};
}

// A message with the given questions (name, type; class IN) and records.
inline Bytes message(std::uint16_t flags, const std::vector<std::pair<Bytes, std::uint16_t>>& questions,
                     const std::vector<Record>& answers, const std::vector<Record>& additional = {}) {
    Bytes out;
    put16(out, 0);
    put16(out, flags);
    put16(out, static_cast<std::uint16_t>(questions.size()));
    put16(out, static_cast<std::uint16_t>(answers.size()));
    put16(out, 0);
    put16(out, static_cast<std::uint16_t>(additional.size()));
    for (const auto& [qname, qtype] : questions) {
        out.insert(out.end(), qname.begin(), qname.end());
        put16(out, qtype);
        put16(out, kIN);
    }
    // Answers and additional records share one layout. The authority count is written as zero, so
    // no authority records follow.
    for (const auto* section : {&answers, &additional}) {
        for (const auto& r : *section) {
            out.insert(out.end(), r.owner.begin(), r.owner.end());
            put16(out, r.type);
            put16(out, r.klass);
            // The 32-bit TTL goes out as two 16-bit halves, 0 and 120, which gives 120 seconds.
            put16(out, 0);
            put16(out, 120);  // TTL
            put16(out, static_cast<std::uint16_t>(r.data.size()));
            out.insert(out.end(), r.data.begin(), r.data.end());
        }
    }
    return out;
}

}  // namespace qv::discover::dnswire
