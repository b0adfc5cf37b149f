#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

// How quorvalan-scan's printers (the scan and the watch) write what devices
// told us.
namespace qv::app {

// Host names, hints and vendors come from any device on the network: shown
// as they are unless they hold something a terminal would act on, then
// quoted with escapes.
std::string tableCell(std::string_view text);

// The "vendor" member of a JSON line, given the vendor text a table shows:
// null when that names no vendor ("unregistered", "(private/unnamed
// vendor)", empty), so that a program reading it never takes a placeholder
// for a vendor's name.
void addVendor(nlohmann::ordered_json& line, const std::string& vendor);

}  // namespace qv::app
