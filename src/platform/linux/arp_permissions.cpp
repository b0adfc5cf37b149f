/*
 * Returns fixed text on the access that address resolution needs on Linux: a heading, an
 * explanation and a cross-platform summary.
 */
#include "platform/arp_permissions.h"

namespace qv::platform {

ARPPermissions arpPermissions() {
    return {
        .heading = "Linux permissions",
        .text = "No administrator access is required. Addresses are resolved through the system's neighbour table.",
        .summary = "Windows: no elevation · Linux: no elevation · Flatpak: unavailable",
    };
}

}  // namespace qv::platform
