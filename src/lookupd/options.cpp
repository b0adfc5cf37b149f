/*
 * Turns command-line words into Options. Each flag except --help takes the following word as its
 * value, numbers must parse whole and fall in range, and a repeated flag overrides its earlier
 * value. After the loop, rules across flags are checked: --keys is required, the TLS files come as
 * a pair, and without TLS the listen host must be loopback.
 */
#include "lookupd/options.h"

#include <arpa/inet.h>

#include <charconv>

#include <fmt/core.h>

#include "base/quote.h"

namespace qv::lookupd {

namespace {

template <typename T>
bool parseNumber(const std::string& text, T& out) {
    // from_chars must consume the whole text, so "12x" and "" both fail, as does a value outside
    // T's range.
    const auto* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}

std::expected<void, Error> parseListen(const std::string& text, Options& o) {
    // The last colon splits host from port, so "[::1]:8787" gives host "[::1]". ":8787" with an
    // empty host is refused, and port 0 passes.
    const auto colon = text.rfind(':');
    int port = 0;
    if (colon == std::string::npos || colon == 0 || !parseNumber(text.substr(colon + 1), port) || port < 0 ||
        port > 65535) {
        return std::unexpected(Error("--listen wants ADDR:PORT, got " + quote(text)));
    }
    o.host = text.substr(0, colon);
    o.port = port;
    return {};
}

// Only a numeric loopback address or "localhost": a name that merely starts
// like one ("127.example.net") can resolve anywhere.
bool isLoopback(const std::string& host) {
    if (host == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    // A bracketed literal such as "[::1]" is unwrapped first; of IPv6 addresses only ::1 passes.
    const auto bare = host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;
    in6_addr v6{};
    return inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace

std::string usage() {
    return "Usage: quorvalan-lookupd --keys FILE [options]\n"
           "\n"
           "Answers MAC address lookups, text extraction, community device signals and\n"
           "the version check over HTTP.\n"
           "\n"
           "  --listen ADDR:PORT      address to listen on (default 127.0.0.1:8787)\n"
           "  --keys FILE             accepted API keys, one per line; # starts a comment\n"
           "  --data DIR              IEEE registry files oui.txt, mam.txt, oui36.txt, iab.txt\n"
           "                          and optional cid.txt (default /usr/share/ieee-data)\n"
           "  --db FILE               SQLite database of community signals\n"
           "                          (default quorvalan-lookupd.db)\n"
           "  --latest-version V      version that /v1/app/version announces\n"
           "  --download-url URL      download address that /v1/app/version announces\n"
           "  --tls-cert FILE         serve HTTPS with this PEM certificate (chain)\n"
           "  --tls-key FILE          and this PEM private key; required to listen\n"
           "                          on an address other than loopback\n"
           "  --rate-limit N          requests per second per API key (default 1000; 0: none)\n"
           "  --threads N             threads that serve requests, each with its own\n"
           "                          event loop; a waiting connection holds none\n"
           "                          (default 256)\n"
           "  --max-connections-per-address N\n"
           "                          open connections one client address may hold\n"
           "                          (default 64)\n"
           "  --help                  show this text\n";
}

std::expected<Options, Error> parseOptions(const std::vector<std::string>& args, const std::string& defaultVersion) {
    Options o;
    o.latestVersion = defaultVersion;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& flag = args[i];
        // --help ends parsing at once, so the required-flag checks after the loop do not apply to
        // it.
        if (flag == "--help" || flag == "-h") {
            o.help = true;
            return o;
        }
        // A flag in last place with no word after it, known or not, is reported here. An unknown
        // flag that does have a value reaches the final else.
        if (i + 1 >= args.size()) return std::unexpected(Error("unknown flag or missing value: " + quote(flag)));
        const auto& value = args[++i];
        if (flag == "--listen") {
            if (auto r = parseListen(value, o); !r) return std::unexpected(r.error());
        } else if (flag == "--keys") {
            o.keysFile = value;
        } else if (flag == "--data") {
            o.dataDir = value;
        } else if (flag == "--db") {
            o.dbFile = value;
        } else if (flag == "--latest-version") {
            o.latestVersion = value;
        } else if (flag == "--download-url") {
            o.downloadURL = value;
        } else if (flag == "--tls-cert") {
            o.tlsCert = value;
        } else if (flag == "--tls-key") {
            o.tlsKey = value;
        } else if (flag == "--rate-limit") {
            // Fractional rates of at least 1 pass, and 0 means no limit. Anything between 0 and 1,
            // or negative, is refused.
            if (!parseNumber(value, o.rateLimit) || (o.rateLimit != 0 && o.rateLimit < 1)) {
                return std::unexpected(Error("--rate-limit wants 0 or a number of at least 1, got " + quote(value)));
            }
        } else if (flag == "--threads") {
            if (!parseNumber(value, o.threads) || o.threads < 1 || o.threads > 4096) {
                return std::unexpected(Error("--threads wants 1 to 4096, got " + quote(value)));
            }
        } else if (flag == "--max-connections-per-address") {
            // The field is unsigned, so "-1" fails to parse rather than wrapping around.
            if (!parseNumber(value, o.maxConnectionsPerAddress) || o.maxConnectionsPerAddress < 1 ||
                o.maxConnectionsPerAddress > 100000) {
                return std::unexpected(
                    Error("--max-connections-per-address wants 1 to 100000, got " + quote(value)));
            }
        } else {
            return std::unexpected(Error("unknown flag " + quote(flag)));
        }
    }
    if (o.keysFile.empty()) return std::unexpected(Error("--keys FILE is required"));
    // Exactly one of the two given is an error; both or neither pass.
    if (o.tlsCert.empty() != o.tlsKey.empty()) {
        return std::unexpected(Error("--tls-cert and --tls-key go together"));
    }
    // Checked after the loop against the host as finally set, so --listen may come before or after
    // the TLS flags.
    if (o.tlsCert.empty() && !isLoopback(o.host)) {
        return std::unexpected(Error("listening on " + quote(o.host) +
                                     " needs --tls-cert and --tls-key: API keys must not cross the network in "
                                     "the clear"));
    }
    return o;
}

}  // namespace qv::lookupd
