/*
 * Runs datagrams through the SSDP response parser. Each case gives the text and either the five
 * fields expected back, or none when the datagram is not a response. The sender address kIP is
 * passed in and becomes the IP field as is.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discover/ssdp.h"

namespace qv::discover {
namespace {

struct Case {
    const char* what;
    std::string datagram;
    std::vector<std::string> expected;  // IP, Server, Location, ST, USN; empty: no hint
};

// A missing hint maps to an empty vector, which matches the empty expectation of a rejected
// datagram.
std::vector<std::string> fields(const std::optional<SSDPHint>& h) {
    if (!h) return {};
    return {h->IP, h->Server, h->Location, h->SearchTarget, h->USN};
}

const std::string kIP = "10.0.0.2";

TEST(ParseSSDPResponse, Cases) {
    // Accepted: HTTP/1.x status lines with any three-digit code, header names in any case, trimmed
    // values, CRLF or bare LF, and folded lines joined with one space. The first of repeated
    // fields is kept, and nothing after the blank line is read. Rejected: NOTIFY and M-SEARCH, a
    // header section without a blank line, malformed lines, and any logical line past
    // kMaxSSDPHeaderBytes. "Server: " takes 8 bytes, so the at-the-limit line is exactly
    // kMaxSSDPHeaderBytes long. Two folds of half the limit each push one joined line over it.
    const Case cases[] = {
        {"a device's answer",
         "HTTP/1.1 200 OK\r\nCACHE-CONTROL: max-age=1800\r\nEXT:\r\nLOCATION: http://10.0.0.2:49152/d.xml\r\n"
         "SERVER: Linux/3.14 UPnP/1.0, ExampleSDK/1.6\r\nST: upnp:rootdevice\r\nUSN: uuid:ab::upnp:rootdevice\r\n\r\n",
         {kIP, "Linux/3.14 UPnP/1.0, ExampleSDK/1.6", "http://10.0.0.2:49152/d.xml", "upnp:rootdevice",
          "uuid:ab::upnp:rootdevice"}},
        {"names in any case, values trimmed, bare LF, reason phrase missing",
         "HTTP/1.0 200\nserver:\tX/1  \nLocation:http://h/\nsT:   ssdp:all\nuSn: u\n\n",
         {kIP, "X/1", "http://h/", "ssdp:all", "u"}},
        {"missing fields are empty", "HTTP/1.1 200 OK\r\nST: a\r\n\r\n", {kIP, "", "", "a", ""}},
        {"the first of repeated fields wins", "HTTP/1.1 200 OK\r\nST: a\r\nst: b\r\n\r\n", {kIP, "", "", "a", ""}},
        {"any status code is a response", "HTTP/1.1 404 Not Found\r\nServer: S\r\n\r\n", {kIP, "S", "", "", ""}},
        {"a folded line continues the value",
         "HTTP/1.1 200 OK\r\nServer: Linux,\r\n  UPnP/1.0\r\nST:\r\n\tfolded\r\n\r\n", {kIP, "Linux, UPnP/1.0", "", "folded", ""}},
        {"the body is not read", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nST: body\r\n\r\n", {kIP, "", "", "", ""}},
        {"an announcement is no response",
         "NOTIFY * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nNT: upnp:rootdevice\r\nNTS: ssdp:alive\r\nSERVER: S\r\n"
         "USN: u\r\n\r\n",
         {}},
        {"a search is no response",
         "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\nST: ssdp:all\r\n\r\n", {}},
        {"the header section never ends", "HTTP/1.1 200 OK\r\nST: a\r\n", {}},
        {"status line only", "HTTP/1.1 200 OK", {}},
        {"empty datagram", "", {}},
        {"blank line before the status line", "\r\nHTTP/1.1 200 OK\r\n\r\n", {}},
        {"two-digit status", "HTTP/1.1 20 OK\r\n\r\n", {}},
        {"four-digit status", "HTTP/1.1 2000 OK\r\n\r\n", {}},
        {"no status code", "HTTP/1.1 OK\r\n\r\n", {}},
        {"not HTTP/1.x", "HTTP/2.0 200 OK\r\n\r\n", {}},
        {"lower-case protocol", "http/1.1 200 OK\r\n\r\n", {}},
        {"field without a colon", "HTTP/1.1 200 OK\r\nST upnp:rootdevice\r\n\r\n", {}},
        {"space before the colon", "HTTP/1.1 200 OK\r\nST : a\r\n\r\n", {}},
        {"fold before any field", "HTTP/1.1 200 OK\r\n ST: a\r\n\r\n", {}},
        {"a header line at the limit",
         "HTTP/1.1 200 OK\r\nServer: " + std::string(kMaxSSDPHeaderBytes - 8, 's') + "\r\n\r\n",
         {kIP, std::string(kMaxSSDPHeaderBytes - 8, 's'), "", "", ""}},
        {"a header line past the limit",
         "HTTP/1.1 200 OK\r\nX-Pad: " + std::string(kMaxSSDPHeaderBytes, 'p') + "\r\nST: a\r\n\r\n", {}},
        {"folds past the limit",
         "HTTP/1.1 200 OK\r\nServer: a\r\n " + std::string(kMaxSSDPHeaderBytes / 2, 'f') + "\r\n " +
             std::string(kMaxSSDPHeaderBytes / 2, 'g') + "\r\n\r\n",
         {}},
    };
    // An oversized line rejects the whole datagram, so even the valid ST after X-Pad yields no
    // hint.
    for (const auto& c : cases) {
        EXPECT_EQ(fields(parseSSDPResponse(c.datagram, kIP)), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace qv::discover
