/*
 * Holds the accepted API keys read from a file and checks a presented key against all of them
 * without early exits. It also offers two helpers for the server: a permission check on the key
 * file, and extracting the token from a Bearer Authorization value.
 */
#include "lookupd/keys.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/quote.h"
#include "base/text.h"
#include "vendordb/text_util.h"

namespace qv::lookupd {

using vendordb::splitLines;

namespace {

// Visits every byte of the longer text whatever the contents, so the time
// taken tells nothing about how much of a key was guessed right.
bool constantTimeEquals(std::string_view a, std::string_view b) {
    const std::size_t n = std::max(a.size(), b.size());
    // Unequal lengths already count as a difference and the shorter text is padded with zero
    // bytes, so "ab" and "ab\0" still compare unequal.
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(i < a.size() ? a[i] : 0);
        const auto y = static_cast<unsigned char>(i < b.size() ? b[i] : 0);
        diff |= x ^ y;
    }
    return diff == 0;
}

}  // namespace

std::expected<KeyRing, Error> KeyRing::parse(std::string_view text) {
    KeyRing ring;
    for (const auto raw : splitLines(text)) {
        const auto line = trimSpace(raw);
        if (!line.empty() && line.front() != '#') ring.keys_.emplace_back(line);
    }
    if (ring.keys_.empty()) return std::unexpected(Error("no API keys (one per line; # starts a comment)"));
    return ring;
}

std::expected<KeyRing, Error> KeyRing::load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || in.bad()) return std::unexpected(Error("lookupd: cannot read key file " + quote(path.string())));
    auto ring = parse(text.str());
    if (!ring) return std::unexpected(Error::wrap("lookupd: key file " + quote(path.string()), ring.error()));
    return ring;
}

const std::string* KeyRing::find(std::string_view candidate) const {
    const std::string* match = nullptr;
    for (const auto& key : keys_) {
        // Every key is compared even after a match, and the first match is kept. An empty
        // candidate is refused only after the full scan.
        if (constantTimeEquals(key, candidate) && !match) match = &key;
    }
    return candidate.empty() ? nullptr : match;
}

bool readableByOthers(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto perms = fs::status(path, ec).permissions();
    // A failed status call reads as not readable by others, so no warning follows.
    return !ec && (perms & (fs::perms::group_read | fs::perms::others_read)) != fs::perms::none;
}

std::string_view bearerToken(std::string_view authorization) {
    constexpr std::string_view kScheme = "Bearer ";
    // The value must hold something after "Bearer ", so "Bearer " alone yields empty, while
    // "bearer abc" yields "abc".
    if (authorization.size() <= kScheme.size()) return {};
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        // The scheme name is case-insensitive in HTTP.
        if ((authorization[i] | 0x20) != (kScheme[i] | 0x20)) return {};
    }
    return trimSpace(authorization.substr(kScheme.size()));
}

}  // namespace qv::lookupd
