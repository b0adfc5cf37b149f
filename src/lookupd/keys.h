#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qv::lookupd {

// The API keys the service accepts. Immutable, so safe to share.
class KeyRing {
public:
    // One key per line; surrounding white space, blank lines and lines
    // starting with "#" are ignored. At least one key is required.
    static std::expected<KeyRing, Error> parse(std::string_view text);
    static std::expected<KeyRing, Error> load(const std::filesystem::path& path);

    // The accepted key equal to `candidate`, or null. Compares against every
    // key in time that depends only on the lengths, never on where bytes differ.
    const std::string* find(std::string_view candidate) const;

    std::size_t size() const { return keys_.size(); }

private:
    std::vector<std::string> keys_;
};

// Whether the group or others may read `path`: a key file should be private.
bool readableByOthers(const std::filesystem::path& path);

// The token of an "Authorization: Bearer <token>" value, or empty.
std::string_view bearerToken(std::string_view authorization);

}  // namespace qv::lookupd
