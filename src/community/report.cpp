/*
 * Turns one device's MAC address and naming hints into an anonymous signal. NewReport takes the
 * vendor prefix from ouiOf, which drops locally administered addresses, and asks
 * devicekind::Classify for the kind. If either gives nothing, there is no report.
 */
#include "community/report.h"

#include <cctype>
#include <charconv>

#include "devicekind/classify.h"

namespace qv::community {

std::optional<Report> NewReport(std::string_view mac, std::string_view hostname, std::string_view hint,
                                std::string_view deviceLabel) {
    auto oui = ouiOf(mac);
    if (!oui) return std::nullopt;
    const auto classified = devicekind::Classify(deviceLabel, hostname, hint);
    // Source::None means no local pattern and no API label decided the kind; without this check,
    // categoryString would label the device a computer.
    if (classified.source == devicekind::Source::None) return std::nullopt;
    return Report{std::move(*oui), std::string(categoryString(classified.kind)),
                  std::string(devicekind::sourceText(classified.source))};
}

std::optional<std::string> ouiOf(std::string_view mac) {
    const std::string digits = extractHexOctets(mac);
    if (digits.size() != 12) return std::nullopt;
    std::uint8_t first = 0;
    // The twelve characters are known to be hex, so parsing the first two succeeds: "3c:22:fb:..."
    // gives 0x3C.
    std::from_chars(digits.data(), digits.data() + 2, first, 16);
    // Bit 0x02 of the first octet marks a locally administered address: 0x3C passes, while 0x3E
    // and 0xDA are refused.
    if (isLocallyAdministered(first)) return std::nullopt;
    std::string oui;
    for (std::size_t i = 0; i < 6; ++i) {
        // A colon goes before the third and the fifth digit, so "3c22fb" becomes "3C:22:FB".
        if (i > 0 && i % 2 == 0) oui += ':';
        oui += static_cast<char>(std::toupper(static_cast<unsigned char>(digits[i])));
    }
    return oui;
}

std::string extractHexOctets(std::string_view mac) {
    std::string digits;
    for (const char c : mac) {
        // Explicit ranges, so that no byte of a non-ASCII character passes.
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) digits += c;
    }
    return digits;
}

bool isLocallyAdministered(std::uint8_t firstOctet) { return (firstOctet & 0x02) != 0; }

std::string_view categoryString(devicekind::Kind kind) {
    switch (kind) {
        case devicekind::Kind::Mobile:
            return "mobile";
        case devicekind::Kind::Tablet:
            return "tablet";
        case devicekind::Kind::Smart:
            return "smart_device";
        // Every kind other than mobile, tablet and smart, Computer included, maps to "computer".
        default:
            return "computer";
    }
}

}  // namespace qv::community
