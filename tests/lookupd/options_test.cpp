/*
 * Checks parseOptions, which turns an argument list and a fallback latest version into options or
 * an error: the defaults, every flag, loopback hosts allowed without TLS, and argument lists it
 * must refuse.
 */
#include "lookupd/options.h"

#include <gtest/gtest.h>

namespace qv::lookupd {
namespace {

using Args = std::vector<std::string>;

TEST(Options, DefaultsAndEveryFlag) {
    // Only --keys is given, so the second argument fills latestVersion because --latest-version is
    // absent.
    const auto defaults = parseOptions({"--keys", "k"}, "1.1.0");
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->host, "127.0.0.1");
    EXPECT_EQ(defaults->port, 8787);
    EXPECT_EQ(defaults->dataDir, "/usr/share/ieee-data");
    EXPECT_EQ(defaults->latestVersion, "1.1.0");
    EXPECT_EQ(defaults->downloadURL, "");

    const auto all = parseOptions({"--listen", "127.0.0.2:9000", "--keys", "keys.txt", "--data", "/d", "--db", "s.db",
                                   "--latest-version", "1.2.0", "--download-url", "https://example.test/dl",
                                   "--rate-limit", "5", "--threads", "8"},
                                  "1.1.0");
    ASSERT_TRUE(all) << all.error().message();
    EXPECT_EQ(all->host, "127.0.0.2");
    EXPECT_EQ(all->port, 9000);
    EXPECT_EQ(all->keysFile, "keys.txt");
    EXPECT_EQ(all->dataDir, "/d");
    EXPECT_EQ(all->dbFile, "s.db");
    EXPECT_EQ(all->latestVersion, "1.2.0");
    EXPECT_EQ(all->downloadURL, "https://example.test/dl");
    EXPECT_EQ(all->rateLimit, 5);
    EXPECT_EQ(all->threads, 8);

    // --help passes even without --keys, which the rejections below show is otherwise required.
    EXPECT_TRUE(parseOptions({"--help"}, "1.1.0")->help);

    // A private-network address passes here only because both TLS files are given; the same
    // address without them is refused below.
    const auto tls = parseOptions({"--keys", "k", "--listen", "192.168.1.10:8787", "--tls-cert", "c.pem", "--tls-key",
                                   "k.pem"},
                                  "1.1.0");
    ASSERT_TRUE(tls) << tls.error().message();
    EXPECT_EQ(tls->tlsCert, "c.pem");
    EXPECT_EQ(tls->tlsKey, "k.pem");
}

TEST(Options, LoopbackWithoutTls) {
    // Addresses across 127.x.x.x, localhost, and ::1 with or without brackets count as loopback;
    // in the bare form ::1:1 the last group is the port.
    for (const char* listen : {"127.0.0.1:1", "127.255.0.9:1", "localhost:1", "[::1]:1", "::1:1"}) {
        EXPECT_TRUE(parseOptions({"--keys", "k", "--listen", listen}, "1.1.0")) << listen;
    }
}

TEST(Options, Rejections) {
    // Each list must fail: no --keys, --keys without a value, an unknown flag, a port alone or
    // above 65535, an empty host, a fractional rate limit, zero or non-numeric threads, a
    // certificate without its key, a non-loopback host without TLS, and a zero per-address
    // connection cap.
    for (const auto& args : {Args{}, Args{"--listen", "127.0.0.1:1"}, Args{"--keys"}, Args{"--keys", "k", "--bogus", "x"},
                             Args{"--keys", "k", "--listen", "8787"}, Args{"--keys", "k", "--listen", "h:99999"},
                             Args{"--keys", "k", "--listen", ":80"}, Args{"--keys", "k", "--rate-limit", "0.5"},
                             Args{"--keys", "k", "--threads", "0"}, Args{"--keys", "k", "--threads", "8x"},
                             Args{"--keys", "k", "--tls-cert", "c.pem"},
                             // Keys would cross the network in the clear.
                             Args{"--keys", "k", "--listen", "0.0.0.0:8787"},
                             Args{"--keys", "k", "--listen", "192.168.1.10:8787"},
                             // Names that merely look like loopback can resolve anywhere.
                             Args{"--keys", "k", "--listen", "127.attacker.invalid:8787"},
                             Args{"--keys", "k", "--listen", "127.0.0.1.example:8787"},
                             Args{"--keys", "k", "--listen", "localhost.example:8787"},
                             Args{"--keys", "k", "--listen", "[::2]:8787"},
                             Args{"--keys", "k", "--max-connections-per-address", "0"}}) {
        // PrintToString names the failing list in the message.
        EXPECT_FALSE(parseOptions(args, "1.1.0")) << testing::PrintToString(args);
    }
}

}  // namespace
}  // namespace qv::lookupd
