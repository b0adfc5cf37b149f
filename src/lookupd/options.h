#pragma once

#include <expected>
#include <string>
#include <vector>

#include "base/error.h"

namespace qv::lookupd {

struct Options {
    std::string host = "127.0.0.1";
    int port = 8787;
    std::string keysFile;
    std::string dataDir = "/usr/share/ieee-data";
    std::string dbFile = "quorvalan-lookupd.db";
    std::string latestVersion;
    std::string downloadURL;
    std::string tlsCert;  // PEM files; both or neither
    std::string tlsKey;
    double rateLimit = 1000;
    int threads = 256;
    std::size_t maxConnectionsPerAddress = 64;
    bool help = false;
};

// The --help text.
std::string usage();

// Reads the command line (without the program name). --keys is required;
// `defaultVersion` is what --latest-version defaults to. Listening beyond
// loopback requires TLS, since requests carry API keys; without TLS the
// address must be a numeric loopback one or "localhost".
std::expected<Options, Error> parseOptions(const std::vector<std::string>& args, const std::string& defaultVersion);

}  // namespace qv::lookupd
