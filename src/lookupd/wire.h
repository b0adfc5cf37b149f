#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "vendordb/result.h"

namespace qv::lookupd {

using vendordb::Result;

// The most MAC addresses one batch request may hold.
inline constexpr std::size_t kMaxBatch = 100;

// The most signals one community post may hold.
inline constexpr std::size_t kMaxSignals = 1000;

// Request bodies. Errors carry a message meant for the caller (a 400 answer).

// {"macs": [text, ...]} with at most kMaxBatch texts.
std::expected<std::vector<std::string>, Error> parseBatchRequest(std::string_view body);
// {"text": text}.
std::expected<std::string, Error> parseExtractRequest(std::string_view body);

// One community signal: an upper-case "XX:XX:XX" prefix, one of the four
// device kinds and one of the three classification sources.
struct Signal {
    std::string oui;
    std::string category;
    std::string source;
};
struct SignalBatch {
    std::vector<Signal> accepted;
    std::size_t rejected = 0;  // well-formed objects with an invalid field
};
// {"signals": [{"oui": ..., "category": ..., "source": ...}, ...]}. A body
// that is not such an object, or whose array holds a non-object, is an error.
std::expected<SignalBatch, Error> parseSignalsRequest(std::string_view body);

// Response bodies, compact JSON.
std::string resultJson(const Result& result);
std::string resultsJson(const std::vector<Result>& results);  // {"results": [...]}
std::string errorJson(std::string_view message, std::string_view requestId);
std::string versionJson(std::string_view latestVersion, std::string_view downloadURL);
std::string signalsAcceptedJson(const SignalBatch& batch);

}  // namespace qv::lookupd
