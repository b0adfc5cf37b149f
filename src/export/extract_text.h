#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "apiclient/result.h"

// How the extract page shows and exports one lookup result.
namespace qv::exports {

// The Input the service echoed, else its MAC.
std::string extractMAC(const apiclient::Result& r);
// The item's error; else its organization; else "Private or unnamed vendor"
// when registered; else "Unregistered (<derived> - possible)" or "Unregistered".
std::string extractVendor(const apiclient::Result& r);
// "category (confidence)", the category alone, or "Unknown".
std::string extractDevice(const apiclient::Result& r);
// The country, or "Unknown" when absent or blank.
std::string extractCountry(const apiclient::Result& r);
// "Error", "Invalid", "Registered" or "Unregistered".
std::string extractStatus(const apiclient::Result& r);
// "Not detected", the platform, or "Detected".
std::string extractVirtualization(const apiclient::Result& r);
// "Not detected", the name, or "Detected".
std::string extractSpecialUse(const apiclient::Result& r);
// `value` unchanged when present and not blank (white space only), else `fallback`.
std::string valueOr(const std::optional<std::string>& value, std::string_view fallback);
// MAC, vendor, country (or "Unknown"), device and status.
std::array<std::string, 5> extractResultColumns(const apiclient::Result& r);
// True when `lowerQuery` occurs in the lower-case form of any of the five columns.
bool extractResultMatchesQuery(std::string_view lowerQuery, const apiclient::Result& r);

}  // namespace qv::exports
