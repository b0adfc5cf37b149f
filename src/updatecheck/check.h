#pragma once

#include <chrono>
#include <expected>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"

namespace qv::updatecheck {

inline constexpr std::chrono::seconds checkTimeout{8};

// The service's answer about the current release.
struct Result {
    std::string LatestVersion;
    std::string DownloadURL;
};

// Asks `baseURL` (the service's API address when empty) + "/v1/app/version"
// for the current release, within checkTimeout. Transport failures come back
// as the HTTP client reports them; any status but 200 is
// "updatecheck: unexpected status <n>". Blocks: run it off the interface thread.
std::expected<Result, Error> Check(const Context& ctx, std::string_view baseURL);

// Why Ask failed, and whether the address answered at all.
struct Failure {
    Error error;
    int status = 0;  // the status of the answer; 0 when none arrived
};

// Check, telling an address that did not answer (status 0) from one that
// answered, but not with a version (its status, the body's error with 200).
std::expected<Result, Failure> Ask(const Context& ctx, std::string_view baseURL);

// The answer body: a JSON object whose "latest_version" and "download_url",
// when present and not null, are texts; other keys are ignored.
std::expected<Result, Error> decodeResult(std::string_view body);

}  // namespace qv::updatecheck
