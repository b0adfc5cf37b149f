#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "apiclient/result.h"
#include "base/error.h"

// The service's JSON bodies. Requests are compact JSON. In answers unknown
// keys are ignored, an absent or null key leaves its field empty, and a value
// of the wrong type is an error.
namespace qv::apiclient {

// {"macs":[…]}
std::string batchRequestBody(std::span<const std::string> macs);
// {"text":…}
std::string extractRequestBody(std::string_view text);

// One result object ("null" gives an empty result).
std::expected<Result, Error> decodeResult(std::string_view body);
// An object whose "results" array holds result objects; no "results" gives
// an empty list.
std::expected<std::vector<Result>, Error> decodeResults(std::string_view body);
// What a failed response says: its "error" text when the body is an object
// with a non-empty one, otherwise "<service> API error", naming the service
// that answered (see serviceName).
std::string apiErrorText(std::string_view body, std::string_view service);

}  // namespace qv::apiclient
