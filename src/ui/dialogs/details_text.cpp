/*
 * Text rules for the details dialog: each function trims or checks its input and falls back to a
 * fixed sentence or placeholder when the input has nothing to show.
 */
#include "ui/dialogs/details_text.h"

#include "rows/text.h"

namespace qv::ui {

std::string evidenceText(std::string_view explanation, bool randomized) {
    const std::string_view trimmed = rows::trimSpace(explanation);
    // A non-blank explanation always wins, even for a randomised address.
    if (!trimmed.empty()) return std::string(trimmed);
    if (randomized) {
        return "Locally administered address. Randomization is possible; the manufacturer cannot be reliably "
               "identified from this address.";
    }
    return "Device category is an inference from lookup data and local discovery. It is not a verified device "
           "identity.";
}

std::string displayValue(std::string_view text) {
    const std::string_view trimmed = rows::trimSpace(text);
    if (trimmed.empty() || trimmed == "-") return "Not available";
    return std::string(trimmed);
}

std::string historyVendorCell(const history::Device& device) {
    if (!device.Enriched) return "not enriched";
    if (device.Organization.empty()) return "unregistered";
    // Example: Organization "unregistered" with PossibleOrganization P gives "unregistered (P -
    // possible)"; with no possible organization it stays "unregistered".
    if (device.Organization == "unregistered" && !device.PossibleOrganization.empty()) {
        return "unregistered (" + device.PossibleOrganization + " - possible)";
    }
    return device.Organization;
}

}  // namespace qv::ui
