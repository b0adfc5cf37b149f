/*
 * Builds one Result for a MAC text. It parses the text, looks up its registry block, checks the
 * catalog's special-use and virtual-machine prefixes, and judges how likely the address is
 * randomized. It then guesses a device category from the vendor name and finally phrases the
 * evidence with explain. The order matters because later steps read fields that earlier ones set.
 * Randomization depends on the block and on virtualization, the derived vendor depends on
 * randomization, and the device guess skips special-use and virtual addresses.
 */
#include "vendordb/analyzer.h"

#include <fmt/core.h>

#include "base/text.h"
#include "vendordb/text_util.h"

namespace qv::vendordb {

namespace {

std::string prefixText(const Assignment& a) {
    // Hex digits become prefix bits: a 6-digit block prints as /24 and a 9-digit one as /36.
    return fmt::format("{}/{}", formatMac(a.prefix), a.nibbles * 4);
}

std::string ownerText(const Assignment& a) {
    // An absent organization is phrased as private, and the country is appended only when the
    // registry gave one.
    std::string owner = a.organization ? *a.organization : "an unnamed (private) organization";
    if (!a.country.empty()) owner += " (" + a.country + ")";
    return owner;
}

// The verdict and its evidence, in one sentence.
std::string explain(const Result& r, const Assignment* a, const VirtualPlatform* vm, const Assignment* derived) {
    std::string s;
    // The cases are taken in this order: a catalogued special use, then any other group address, a
    // virtual-machine prefix, a CID block, any other registered block, a likely-randomized
    // address, and last an unregistered universal one. Only the first match is phrased.
    if (r.specialUse && r.specialUseSource) {
        s = fmt::format("{} is a special-use address, {} ({}), rather than one device's own", r.mac,
                        *r.specialUseName, *r.specialUseSource);
    } else if (r.specialUse) {
        s = fmt::format("{} is a multicast group address, not one device's own", r.mac);
    } else if (vm) {
        s = fmt::format("{} carries the {} prefix of {} virtual network adapters", r.mac, vm->prefix, vm->platform);
    } else if (a && a->type == BlockType::CID) {
        s = fmt::format("{} is locally administered inside the CID block {} of {}, so it may or may not be randomized",
                        r.mac, prefixText(*a), ownerText(*a));
    } else if (a) {
        s = fmt::format("{} is in the {} block {} registered to {} in the IEEE registry and, as a universally "
                        "administered address, is unlikely to be randomized",
                        r.mac, blockTypeName(a->type), prefixText(*a), ownerText(*a));
    } else if (r.randomization == "likely") {
        s = fmt::format("{} is a locally administered unicast address outside any CID block, so it is likely "
                        "randomized and names no vendor",
                        r.mac);
        if (derived) {
            s += fmt::format("; with the local bit cleared it would belong to {}, a low-confidence guess",
                             ownerText(*derived));
        }
    } else {
        s = fmt::format("{} is universally administered but its prefix is in no IEEE registry, so its vendor is unknown",
                        r.mac);
    }
    // A virtual address gets no vendor clause, because its category is set from the platform
    // rather than from a vendor.
    if (r.deviceCategory != "unknown" && !vm) {
        s += fmt::format("; its vendor suggests the device category {} ({} confidence)", r.deviceCategory,
                         r.deviceConfidence);
    }
    return s + ".";
}

}  // namespace

std::string vendorSlug(std::string_view organization) { return lowerWords(organization, '-'); }

Result Analyzer::analyze(std::string_view input) const {
    Result r;
    r.input = std::string(input);
    const auto parsed = parseMac(input);
    // Invalid input is not an error: valid stays false and only input and explanation are filled.
    if (!parsed) {
        r.explanation = trimSpace(input).empty()
                            ? "The input is empty, so it is not a MAC address."
                            : "The input is not a 48-bit MAC address: expected 12 hexadecimal digits, bare or "
                              "grouped by colons, hyphens or dots.";
        return r;
    }
    const Mac mac = *parsed;
    r.valid = true;
    r.mac = formatMac(mac);
    // The OUI is the first six hex digits, reported even when no registry block matches.
    r.oui = formatNibbles(mac, 6);

    const Assignment* a = registry_.find(mac);
    if (a) {
        r.registered = true;
        r.matchedPrefix = prefixText(*a);
        r.organization = a->organization;
        if (!a->country.empty()) r.country = a->country;
        r.blockType = std::string(blockTypeName(a->type));
        r.registrySource = "IEEE";
        if (a->organization) r.vendorSlug = vendorSlug(*a->organization);
    }

    // A catalogued special use takes precedence. Any other address with the group bit set still
    // counts as special use, but without a source, and explain uses that to choose its multicast
    // wording.
    if (const auto* special = catalog_.specialUse(mac)) {
        r.specialUse = true;
        r.specialUseName = special->name;
        r.specialUseSource = special->source;
    } else if (isGroup(mac)) {
        r.specialUse = true;
        r.specialUseName = "Multicast group address";
    }

    const VirtualPlatform* vm = catalog_.virtualization(mac);
    if (vm) {
        r.virtualized = true;
        r.virtualizationPlatform = vm->platform;
    }

    // For example, 02:00:00:00:00:01 is locally administered unicast, so outside a CID block or VM
    // prefix it is "likely". A group address is always "unlikely".
    const bool localUnicast = isLocallyAdministered(mac) && !isGroup(mac);
    if (!localUnicast) {
        r.randomization = "unlikely";
    } else if ((a && a->type == BlockType::CID) || r.virtualized) {
        // Deliberately assigned local addresses: not random, yet not vendor-bound either.
        r.randomization = "possible";
    } else {
        r.randomization = "likely";
    }

    const Assignment* derived = nullptr;
    if (r.randomization == "likely") {
        // Clears the locally administered bit (bit 41 of the 48-bit value) and looks up again, so
        // 02:1a:2b:… is tried as 00:1a:2b:…. Only a named block counts; otherwise derived is reset
        // so explain gets null.
        derived = registry_.find(mac & ~(Mac{0x02} << 40));
        if (derived && derived->organization) {
            r.localVendorDetected = true;
            r.localVendorOrganization = derived->organization;
            r.localVendorConfidence = "low";
        } else {
            derived = nullptr;
        }
    }

    if (r.specialUse) {
        // An address of a protocol or group says nothing about a device.
    } else if (r.virtualized) {
        r.deviceCategory = "computer";
        r.deviceConfidence = "medium";
    } else if (a && a->organization) {
        if (const auto* guess = catalog_.deviceOf(*a->organization)) {
            r.deviceCategory = guess->category;
            r.deviceConfidence = guess->confidence;
        }
    }

    // explain reads the finished fields, so it must run last.
    r.explanation = explain(r, a, vm, derived);
    return r;
}

}  // namespace qv::vendordb
