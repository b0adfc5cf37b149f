#pragma once

#include <optional>
#include <string>

namespace qv::vendordb {

// What the service says about one MAC address, field for field as the
// application's lookup client reads it.
struct Result {
    std::string input;
    std::string mac;  // "AA:BB:CC:DD:EE:FF"; empty when not valid
    bool valid = false;
    bool registered = false;
    std::string oui;  // "AA:BB:CC"; empty when not valid
    std::optional<std::string> matchedPrefix;  // "70:B3:D5:F2:F0:00/36"
    std::optional<std::string> organization;
    std::optional<std::string> country;
    std::optional<std::string> blockType;
    std::string explanation;
    std::optional<std::string> registrySource;  // "IEEE" when registered

    std::string deviceCategory = "unknown";
    std::string deviceConfidence = "none";

    bool virtualized = false;
    std::optional<std::string> virtualizationPlatform;

    bool specialUse = false;
    std::optional<std::string> specialUseName;
    std::optional<std::string> specialUseSource;

    std::string randomization = "unknown";  // "likely", "possible", "unlikely" or "unknown"

    std::optional<std::string> vendorSlug;

    bool localVendorDetected = false;
    std::optional<std::string> localVendorOrganization;
    std::string localVendorConfidence = "none";

    std::optional<std::string> error;  // a failure of the service on this item
};

}  // namespace qv::vendordb
