/*
 * Names a lookup service for messages from its base URL. isBuiltInService matches an empty or
 * built-in address after trimming space and trailing slashes. For any other address serviceName
 * strips the scheme, path, query, fragment and user part, leaving host and port.
 */
#include "apiclient/service_name.h"

#include "base/text.h"
#include "product/service_addresses.h"

namespace qv::apiclient {

bool isBuiltInService(std::string_view baseURL) {
    std::string_view base = trimSpace(baseURL);
    while (base.ends_with('/')) base.remove_suffix(1);
    return base.empty() || equalsIgnoringCase(base, product::kAPIBaseURL);
}

std::string serviceName(std::string_view baseURL) {
    if (isBuiltInService(baseURL)) return std::string(product::kWebsiteName);
    std::string_view authority = trimSpace(baseURL);
    if (const auto scheme = authority.find("://"); scheme != std::string_view::npos) authority.remove_prefix(scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    return std::string(authority.empty() ? trimSpace(baseURL) : authority);
}

}  // namespace qv::apiclient
