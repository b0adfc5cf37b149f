/*
 * Formats text from devices for the scan printers' tables and JSON vendor member.
 */
#include "app/output_cells.h"

#include "base/quote.h"
#include "rows/identity.h"

namespace qv::app {

std::string tableCell(std::string_view text) {
    auto quoted = quote(text);
    // A quoted form just two characters longer means quoting only wrapped the text, so it is shown
    // bare.
    if (quoted.size() == text.size() + 2) return std::string(text);
    return quoted;
}

void addVendor(nlohmann::ordered_json& line, const std::string& vendor) {
    if (rows::namesNoVendor(vendor)) line["vendor"] = nullptr;
    else line["vendor"] = vendor;
}

}  // namespace qv::app
