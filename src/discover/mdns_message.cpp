// The one file that includes ldns: its header defines bool, true and false as
// macros unless <stdbool.h> came first.
#include <stdbool.h>
// clang-format off
#include <ldns/ldns.h>
// clang-format on

#include "discover/mdns_message.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

namespace qv::discover {

namespace {

constexpr std::uint16_t kClassMask = 0x7fff;  // the top bit is mDNS's cache-flush flag

constexpr std::size_t kHeaderSize = 12;

struct PacketFree {
    void operator()(ldns_pkt* p) const { ldns_pkt_free(p); }
};
using Packet = std::unique_ptr<ldns_pkt, PacketFree>;

struct RecordFree {
    void operator()(ldns_rr* rr) const { ldns_rr_free(rr); }
};
using Record = std::unique_ptr<ldns_rr, RecordFree>;

std::uint16_t read16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// A name in wire form (length-prefixed labels, uncompressed) as text.
std::string nameText(const ldns_rdf* rdf) {
    std::string text;
    if (rdf == nullptr || ldns_rdf_get_type(rdf) != LDNS_RDF_TYPE_DNAME) return text;
    const std::uint8_t* data = ldns_rdf_data(rdf);
    const std::size_t size = ldns_rdf_size(rdf);
    std::size_t pos = 0;
    while (pos < size && data[pos] != 0) {
        const std::size_t length = data[pos++];
        if (!text.empty()) text += '.';
        for (std::size_t i = 0; i < length && pos < size; ++i, ++pos) {
            const char c = static_cast<char>(data[pos]);
            if (c == '.' || c == '\\') text += '\\';
            text += c;
        }
    }
    return text;
}

// A TXT character-string: one length byte, then the bytes.
std::string characterString(const ldns_rdf* rdf) {
    const std::uint8_t* data = ldns_rdf_data(rdf);
    const std::size_t size = ldns_rdf_size(rdf);
    if (size == 0) return {};
    const std::size_t length = std::min<std::size_t>(data[0], size - 1);
    return std::string(reinterpret_cast<const char*>(data) + 1, length);
}

std::optional<MDNSRecord> record(const ldns_rr* rr) {
    if ((ldns_rr_get_class(rr) & kClassMask) != LDNS_RR_CLASS_IN) return std::nullopt;
    MDNSRecord out;
    out.name = nameText(ldns_rr_owner(rr));
    switch (ldns_rr_get_type(rr)) {
        case LDNS_RR_TYPE_PTR:
            if (ldns_rr_rd_count(rr) < 1) return std::nullopt;
            out.type = MDNSRecord::Type::PTR;
            out.target = nameText(ldns_rr_rdf(rr, 0));
            return out;
        case LDNS_RR_TYPE_SRV:
            if (ldns_rr_rd_count(rr) < 4) return std::nullopt;
            out.type = MDNSRecord::Type::SRV;
            out.target = nameText(ldns_rr_rdf(rr, 3));
            return out;
        case LDNS_RR_TYPE_TXT:
            out.type = MDNSRecord::Type::TXT;
            for (std::size_t i = 0; i < ldns_rr_rd_count(rr); ++i) out.strings.push_back(characterString(ldns_rr_rdf(rr, i)));
            return out;
        case LDNS_RR_TYPE_A: {
            const ldns_rdf* rdf = ldns_rr_rd_count(rr) < 1 ? nullptr : ldns_rr_rdf(rr, 0);
            if (rdf == nullptr || ldns_rdf_size(rdf) != 4) return std::nullopt;
            const std::uint8_t* b = ldns_rdf_data(rdf);
            out.type = MDNSRecord::Type::A;
            out.address = Ipv4::fromBytes({b[0], b[1], b[2], b[3]});
            return out;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace

std::vector<std::uint8_t> mdnsQuery(std::string_view name) {
    ldns_rdf* owner = ldns_dname_new_frm_str(std::string(name).c_str());
    if (owner == nullptr) return {};
    // The packet takes ownership of `owner`.
    Packet packet(ldns_pkt_query_new(owner, LDNS_RR_TYPE_PTR, LDNS_RR_CLASS_IN, 0));
    if (!packet) return {};
    ldns_pkt_set_id(packet.get(), 0);
    std::uint8_t* wire = nullptr;
    std::size_t size = 0;
    if (ldns_pkt2wire(&wire, packet.get(), &size) != LDNS_STATUS_OK) return {};
    std::vector<std::uint8_t> bytes(wire, wire + size);
    std::free(wire);
    return bytes;
}

// Record by record rather than through ldns_wire2pkt: that one keeps only
// the last TSIG record of a packet and leaks the ones before it, and a
// response is anyone's to write.
std::optional<std::vector<MDNSRecord>> parseMDNSResponse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kHeaderSize || (bytes[2] & 0x80) == 0) return std::nullopt;  // no QR bit: a query
    const std::pair<ldns_pkt_section, std::uint16_t> sections[] = {
        {LDNS_SECTION_QUESTION, read16(bytes, 4)},
        {LDNS_SECTION_ANSWER, read16(bytes, 6)},
        {LDNS_SECTION_AUTHORITY, read16(bytes, 8)},
        {LDNS_SECTION_ADDITIONAL, read16(bytes, 10)},
    };
    std::vector<MDNSRecord> records;
    std::size_t pos = kHeaderSize;
    for (const auto& [section, count] : sections) {
        for (std::uint16_t i = 0; i < count; ++i) {
            ldns_rr* raw = nullptr;
            if (ldns_wire2rr(&raw, bytes.data(), bytes.size(), &pos, section) != LDNS_STATUS_OK) return std::nullopt;
            const Record rr(raw);
            const bool wanted = section == LDNS_SECTION_ANSWER || section == LDNS_SECTION_ADDITIONAL;
            if (!wanted) continue;
            if (auto r = record(rr.get())) records.push_back(std::move(*r));
        }
    }
    return records;
}

}  // namespace qv::discover
