#pragma once

#include <string_view>

namespace qv::platform {

// What the advanced scan's ARP sweep needs of this system, as the advanced
// scan dialog tells the user.
struct ARPPermissions {
    std::string_view heading;  // "… permissions"
    std::string_view text;     // what is required and how addresses are resolved
    std::string_view summary;  // one line across the platforms
};

ARPPermissions arpPermissions();

}  // namespace qv::platform
