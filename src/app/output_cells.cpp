#include "app/output_cells.h"

#include "base/quote.h"

namespace qv::app {

std::string tableCell(std::string_view text) {
    auto quoted = quote(text);
    if (quoted.size() == text.size() + 2) return std::string(text);
    return quoted;
}

void addVendor(nlohmann::ordered_json& line, const std::string& vendor) {
    if (vendor.empty()) line["vendor"] = nullptr;
    else line["vendor"] = vendor;
}

}  // namespace qv::app
