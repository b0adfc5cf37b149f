/*
 * Turns a raw HTTP request target into the path the service routes on.
 */
#include "lookupd/request_target.h"

#include "vendordb/text_util.h"

namespace qv::lookupd {

using vendordb::hexValue;

std::string decodedPath(std::string_view target) {
    // The query is cut before decoding, so "/a%3Fb?x" yields "/a?b". "%zz" and a trailing "%2" are
    // copied unchanged.
    target = target.substr(0, target.find_first_of("?#"));
    std::string path;
    path.reserve(target.size());
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size() && hexValue(target[i + 1]) >= 0 &&
            hexValue(target[i + 2]) >= 0) {
            path += static_cast<char>(hexValue(target[i + 1]) * 16 + hexValue(target[i + 2]));
            i += 2;
        } else {
            path += target[i];
        }
    }
    return path;
}

}  // namespace qv::lookupd
