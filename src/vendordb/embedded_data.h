#pragma once

#include <string_view>

// The tables of src/vendordb/data/, compiled in so the program carries them.
namespace qv::vendordb::embedded {

extern const std::string_view kVirtualization;
extern const std::string_view kSpecialUse;
extern const std::string_view kDeviceVendors;

}  // namespace qv::vendordb::embedded
