#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "base/context.h"
#include "base/error.h"
#include "rawscan/sweep.h"

namespace qv::rawscan {

// Receives one complete output line (with its line feed); must write it in
// one piece, since it is called from many probing threads.
using LineWriter = std::function<void(std::string_view line)>;

inline constexpr auto rawScanWorkerTimeout = std::chrono::seconds(30);

// The worker body: sweeps `cidr` and writes one JSON line per answering host,
// {"ip":"…","mac":"…","rechecked":true} (false for an entry that nothing
// could check during this run: Result::ConfirmedBeforeScan), then the closing line
// {"ip":"","mac":"","done":true,"probed":N,"total":M}: how many of the
// range's M addresses were probed before the deadline or a stop.
// A rejected range writes nothing and returns its error.
std::expected<void, Error> RunWorker(const Context& ctx, std::string_view interfaceName, std::string_view cidr,
                                     const LineWriter& write);

// The wire form of one line, without the line feed.
std::string wireLine(const Result& result);
std::string closingWireLine(const Coverage& coverage);

}  // namespace qv::rawscan
