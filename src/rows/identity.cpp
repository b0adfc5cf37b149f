/*
 * Derives a device's display identity from its discovered texts. announcedName drops hints that
 * discovery generated itself, namesNoVendor spots vendor placeholders, and deviceHeadline tries
 * the host name, announced name, vendor and IP in that order. canonicalMAC gives the shared key
 * form of a MAC address.
 */
#include "rows/identity.h"

#include "discover/device.h"
#include "rows/text.h"

namespace qv::rows {

namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A software banner ("Linux/4.9 UPnP/1.0 MediaRenderer/2.1") names what runs
// on a device, not the device: it is made of product/version tokens. A letter
// before the "/" keeps "Room 1/2" a name.
bool isSoftwareBanner(std::string_view text) {
    // Any "UPnP/" token marks a banner, whatever else the text holds.
    if (text.find("UPnP/") != std::string_view::npos) return true;
    for (std::size_t slash = text.find('/'); slash != std::string_view::npos; slash = text.find('/', slash + 1)) {
        // The bounds tests keep a slash at either end from reading outside the text. Only ASCII
        // letters and digits count, so a multibyte character beside the slash never matches.
        if (slash > 0 && slash + 1 < text.size() && isAsciiLetter(text[slash - 1]) && isAsciiDigit(text[slash + 1])) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string_view announcedName(std::string_view hint) {
    const std::string_view name = trimSpace(hint);
    // The hint is trimmed first, so padded copies of discovery's own hints are still dropped.
    if (name == discover::kThisDeviceHint || name == discover::kArpOnlyHint) return {};
    if (name.starts_with(discover::kNotRecheckedHintStart)) return {};
    // Both tests are needed: a name that merely contains " (TTL " but does not end in ")" is kept.
    if (name.ends_with(')') && name.rfind(" (TTL ") != std::string_view::npos) return {};
    if (name.ends_with("._tcp") || name.ends_with("._udp")) return {};
    if (isSoftwareBanner(name)) return {};
    return name;
}

bool namesNoVendor(std::string_view vendor) {
    const std::string_view v = trimSpace(vendor);
    // The "unregistered (" prefix covers vendorCell's "unregistered (X - possible)" form, and a
    // leading "(" covers applyEnrichment's "(private/unnamed vendor)".
    return v.empty() || v == "unregistered" || v.starts_with("unregistered (") || v.starts_with('(');
}

std::string deviceHeadline(std::string_view hostname, std::string_view hint, std::string_view vendor,
                           std::string_view ip) {
    if (const auto name = trimSpace(hostname); !name.empty()) return std::string(name);
    if (const auto announced = announcedName(hint); !announced.empty()) return std::string(announced);
    // The vendor is trimmed again here because namesNoVendor only tested a trimmed copy.
    if (!namesNoVendor(vendor)) return std::string(trimSpace(vendor));
    return std::string(ip);
}

std::string namedHeadline(std::string_view given, std::string headline) {
    if (const auto name = trimSpace(given); !name.empty()) return std::string(name);
    return headline;
}

std::string canonicalMAC(std::string_view mac) {
    std::string out = lowerText(trimSpace(mac));
    // Only separators are removed. Other characters, including spaces inside the text, pass
    // through unchanged, so an invalid MAC still yields a key.
    std::erase_if(out, [](char c) { return c == ':' || c == '-' || c == '.'; });
    return out;
}

}  // namespace qv::rows
