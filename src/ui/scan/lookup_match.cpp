/*
 * Indexes lookup results by canonical MAC so a row can find its own.
 */
#include "ui/scan/lookup_match.h"

#include "rows/identity.h"

namespace qv::ui {

std::unordered_map<std::string, const apiclient::Result*> resultsByMAC(const std::vector<apiclient::Result>& results,
                                                                       const std::vector<std::string>& macs) {
    std::unordered_map<std::string, const apiclient::Result*> byMAC;
    for (std::size_t k = 0; k < results.size(); ++k) {
        const apiclient::Result& result = results[k];
        // A failed item is left out entirely, even at its position.
        if (result.Error) continue;
        for (const std::string& key : {rows::canonicalMAC(result.Input), rows::canonicalMAC(result.MAC)}) {
            if (!key.empty()) byMAC[key] = &result;
        }
        // Filed last, so macs[k] replaces another result filed under the same key; results beyond
        // the end of macs are filed only by their own MACs.
        if (k < macs.size()) byMAC[rows::canonicalMAC(macs[k])] = &result;
    }
    return byMAC;
}

}  // namespace qv::ui
