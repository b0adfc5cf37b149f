#pragma once

#include <string>
#include <string_view>

namespace qv::rows {

// The headline of a device: its trimmed host name; else its trimmed vendor
// text unless that is "unregistered" or begins with "(" (a placeholder);
// else its IP address as given.
std::string deviceHeadline(std::string_view hostname, std::string_view vendor, std::string_view ip);

// A device's identity: the name the user gave it, trimmed; else `headline`.
std::string namedHeadline(std::string_view given, std::string headline);

// The form in which lookup results and rows meet: trimmed, lower case, with
// every ":", "-" and "." removed; nothing is validated.
// "AA-BB-CC-00-11-22", "aa:bb:cc:00:11:22" and "aabb.cc00.1122" all give "aabbcc001122".
std::string canonicalMAC(std::string_view mac);

}  // namespace qv::rows
