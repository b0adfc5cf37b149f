/*
 * Builds the device-count label and drops empty strings from a list of texts, keeping their order.
 */
#include "rows/words.h"

namespace qv::rows {

std::string pluralDevices(long long count) {
    return count == 1 ? "1 device" : std::to_string(count) + " devices";
}

std::vector<std::string> nonEmpty(std::vector<std::string> texts) {
    std::erase_if(texts, [](const std::string& t) { return t.empty(); });
    return texts;
}

}  // namespace qv::rows
