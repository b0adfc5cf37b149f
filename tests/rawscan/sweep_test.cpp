#include "rawscan/sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace qv::rawscan {
namespace {

using namespace std::chrono_literals;

std::vector<Ipv4> range(std::uint32_t first, std::uint32_t count) {
    std::vector<Ipv4> hosts;
    for (std::uint32_t i = 0; i < count; ++i) hosts.push_back(Ipv4{first + i});
    return hosts;
}

TEST(Stream, ProbesEveryAddressWithAtMost32InFlightAndReportsAnswers) {
    // The first probes hold until all slots are taken, so the peak is the
    // limit itself on any machine; a sweep that never fills them fails at the
    // generous outer bound instead of passing with a lower peak.
    std::mutex lock;
    std::condition_variable filled;
    int inFlight = 0, peak = 0;
    bool released = false;
    auto resolve = [&](const Context&, Ipv4 address) -> std::optional<platform::HardwareAddress> {
        {
            std::unique_lock guard(lock);
            peak = std::max(peak, ++inFlight);
            if (inFlight == static_cast<int>(sendARPConcurrency)) released = true;
            filled.notify_all();
            EXPECT_TRUE(filled.wait_for(guard, 30s, [&] { return released; })) << "the slots never filled";
            released = true;
            --inFlight;
        }
        if (address.value % 3 != 0) return std::nullopt;
        return platform::HardwareAddress{0x0a, 0, 0, 0, 0, static_cast<std::uint8_t>(address.value)};
    };
    std::set<std::uint32_t> answered;
    auto done = stream(Context(), "", range(1, 200), [&](const Result& r) {
        std::lock_guard guard(lock);
        EXPECT_EQ(r.MAC[5], static_cast<std::uint8_t>(r.IP.value));
        answered.insert(r.IP.value);
    }, resolve);

    ASSERT_TRUE(done);
    EXPECT_EQ(done->probed, 200u);
    EXPECT_EQ(done->total, 200u);
    EXPECT_EQ(answered.size(), 66u);  // multiples of 3 in 1..200
    EXPECT_EQ(peak, static_cast<int>(sendARPConcurrency));
}

// The coverage says how far a cut sweep got, which its caller reports.
TEST(Stream, NoProbeStartsOnceTheContextHasEnded) {
    std::atomic<int> probed{0};
    Context ended;
    ended.cancel();
    const auto none = stream(ended, "", range(1, 50), [](const Result&) {}, [&](const Context&, Ipv4) {
        ++probed;
        return std::optional<platform::HardwareAddress>{};
    });
    EXPECT_EQ(probed, 0);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->probed, 0u);
    EXPECT_EQ(none->total, 50u);

    // Stopped after the 100th probe has started: the probes in flight finish
    // (each slot at most one), and the rest of the 2000 never start.
    Context running;
    std::atomic<int> finished{0};
    const auto cut = stream(running, "", range(1, 2000), [](const Result&) {}, [&](const Context&, Ipv4) {
        if (++probed == 100) running.cancel();
        std::this_thread::sleep_for(1ms);
        ++finished;
        return std::optional<platform::HardwareAddress>{};
    });
    EXPECT_GE(probed, 100);
    EXPECT_LE(probed, 100 + sendARPConcurrency);
    EXPECT_EQ(finished, probed);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->probed, static_cast<std::size_t>(probed.load()));
    EXPECT_EQ(cut->total, 2000u);
}

}  // namespace
}  // namespace qv::rawscan
