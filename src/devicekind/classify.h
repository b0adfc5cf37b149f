#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "devicekind/kind.h"

// Decides a device's kind from the service's device label ("category
// (confidence)") and the names the device shows on the network. Pure and
// thread-safe; the pattern lists are compiled once, on first use.
namespace qv::devicekind {

// A specific local product name wins; then a confident service category; then
// a generic local word; then the category; Computer when nothing is known.
Classification Classify(std::string_view label, std::string_view hostname, std::string_view hint);
Kind FromLabel(std::string_view label, std::string_view hostname, std::string_view hint);

// The steps, exposed for tests.
// Lower case, every run of characters other than a-z and 0-9 one space, trimmed.
std::string tokenizeText(std::string_view text);
// The first of specific tablet, generic tablet, specific mobile and generic
// mobile patterns that matches the tokenised text.
Classification localMatch(std::string_view tokens);
// "smartphone (high)" → {"smartphone", "high"}; no " (" → {label, ""}.
std::pair<std::string_view, std::string_view> splitLabel(std::string_view label);

}  // namespace qv::devicekind
