/*
 * Checks three things: reading the TTL from ping output, the operating-system guess drawn from
 * that TTL, and the argument list used to run ping.
 */
#include <gtest/gtest.h>

#include "discover/ping.h"
#include "platform/process.h"

namespace qv::discover {
namespace {

// The TTL is read after ttl in either case, following = or : and any whitespace. In "ttl 64
// ttl=1", the 1 after ttl= is read. A missing or overflowing number gives 0. The guess is
// Unix-like up to 64, Windows up to 128, and a network device above that. There is no guess below
// 1.
TEST(PingText, TTLFromOutputAndTheSystemGuess) {
    const struct {
        const char* output;
        int ttl;
        const char* hint;
    } cases[] = {
        {"64 bytes from 10.0.0.2: icmp_seq=1 ttl=64 time=0.05 ms", 64, "Linux/macOS/Unix (TTL 64)"},
        {"Reply from 10.0.0.3: bytes=32 time<1ms TTL: 128", 128, "Windows (TTL 128)"},
        {"Reply from 10.0.0.4: bytes=32 time=1ms TTL=255", 255, "network device (TTL 255)"},
        {"ttl=\t 65", 65, "Windows (TTL 65)"},
        {"ttl 64 ttl=1", 1, "Linux/macOS/Unix (TTL 1)"},
        {"Request timed out.", 0, ""},
        {"ttl=", 0, ""},
        {"ttl=99999999999999", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parsePingTTL(c.output), c.ttl) << c.output;
        EXPECT_EQ(ttlOSHint(parsePingTTL(c.output)), c.hint) << c.output;
    }
    EXPECT_EQ(ttlOSHint(-1), "");
    EXPECT_EQ(ttlOSHint(129), "network device (TTL 129)");
}

// Sends one echo with numeric output, and gives the wait in seconds, so 1500ms becomes 1.5. An
// interface adds -I and its name before the address.
TEST(PingText, CommandSendsOneEchoAndWaitsTheRoundsWait) {
    using namespace std::chrono_literals;
    const auto host = *Ipv4::parse("10.77.0.2");
    EXPECT_EQ(platform::pingCommand(host, pingTimeout).argv,
              (std::vector<std::string>{"ping", "-n", "-c", "1", "-W", "0.8", "10.77.0.2"}));
    EXPECT_EQ(platform::pingCommand(host, 1500ms).argv,
              (std::vector<std::string>{"ping", "-n", "-c", "1", "-W", "1.5", "10.77.0.2"}));
    EXPECT_EQ(platform::pingCommand(host, pingTimeout, "lan1").argv,
              (std::vector<std::string>{"ping", "-n", "-c", "1", "-W", "0.8", "-I", "lan1", "10.77.0.2"}));
}

}  // namespace
}  // namespace qv::discover
