#pragma once

#include <string>
#include <string_view>

namespace qv::rows {

// The name a device announced for itself (an mDNS TXT value, the product of
// an SSDP Server header), trimmed. Empty for a hint that discovery made up:
// "This device", the note of an ARP-only answer, a TTL guess ("Windows
// (TTL 128)"), a bare mDNS service type ("ssh._tcp") or a software banner
// of name/version tokens ("Linux/4.9 UPnP/1.0 MediaRenderer/2.1").
std::string_view announcedName(std::string_view hint);

// True for a vendor text that names no vendor: empty, "unregistered" (also
// with a possible vendor after it) or a placeholder that begins with "(".
bool namesNoVendor(std::string_view vendor);

// The headline of a device: its trimmed host name; else the name it
// announced (from its hint); else its trimmed vendor text unless that names
// no vendor; else its IP address as given. The announced name goes before
// the vendor, which the tables show in a column of its own.
std::string deviceHeadline(std::string_view hostname, std::string_view hint, std::string_view vendor,
                           std::string_view ip);

// A device's identity: the name the user gave it, trimmed; else `headline`.
std::string namedHeadline(std::string_view given, std::string headline);

// The form in which lookup results and rows meet: trimmed, lower case, with
// every ":", "-" and "." removed; nothing is validated.
// "AA-BB-CC-00-11-22", "aa:bb:cc:00:11:22" and "aabb.cc00.1122" all give "aabbcc001122".
std::string canonicalMAC(std::string_view mac);

}  // namespace qv::rows
