/*
 * Gets the Wi-Fi name of an interface from the platform's wireless query, and parses the Windows
 * status command's text, where splitLines cuts it into lines and parseWindowsSSID takes the first
 * line named SSID.
 */
#include "discover/ssid.h"

#include "base/text.h"
#include "platform/wireless.h"

namespace qv::discover {

std::string DetectSSID(std::string_view interfaceName) {
    return std::string(trimSpace(platform::connectedWirelessNetwork(interfaceName, ssidTimeout)));
}

std::string parseWindowsSSID(std::string_view output) {
    for (const auto line : splitLines(output)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // A BSSID line does not match, since the whole trimmed name must equal SSID; the value
        // keeps any further colons.
        if (trimSpace(line.substr(0, colon)) == "SSID") return std::string(trimSpace(line.substr(colon + 1)));
    }
    return "";
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (auto lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
        lines.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

}  // namespace qv::discover
