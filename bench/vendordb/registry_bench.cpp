// Figures for the registry on this computer: how long loading every IEEE
// registry takes and how much resident memory it adds, and what one lookup
// costs. Run from a Release build on a quiet machine, or under callgrind for
// instruction counts: registry_bench [DIR...] (default: ieee-data's folders).
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "vendordb/installed.h"
#include "vendordb/mac_address.h"

namespace {

using Clock = std::chrono::steady_clock;

// Resident set size in KiB, from /proc/self/status.
long residentKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
}

// Addresses spread over the space: most fall into an MA-L block, some into
// none, so both the hit and the miss paths count.
std::vector<qv::vendordb::Mac> sampleMacs(std::size_t n) {
    std::vector<qv::vendordb::Mac> macs;
    macs.reserve(n);
    qv::vendordb::Mac x = 0x3C22FB123456;
    for (std::size_t i = 0; i < n; ++i) {
        x = (x * 6364136223846793005ull + 1442695040888963407ull) & qv::vendordb::kMacMask;
        macs.push_back(x & ~(qv::vendordb::Mac{0x03} << 40));  // universal unicast
    }
    return macs;
}

template <typename F>
double nanosPer(std::size_t n, F&& f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / static_cast<double>(n);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> dirs(argv + 1, argv + argc);
    if (dirs.empty()) dirs = qv::vendordb::defaultRegistryDirs();

    const long before = residentKiB();
    const auto start = Clock::now();
    const auto local = qv::vendordb::LocalVendors::load(dirs);
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const long after = residentKiB();
    if (!local) {
        std::fprintf(stderr, "%s\n", local.error().message().c_str());
        return 1;
    }
    fmt::print("registry {}: loaded in {:.1f} ms, resident memory +{:.1f} MB\n", (*local)->dir().string(), loadMs,
               static_cast<double>(after - before) / 1024.0);

    constexpr std::size_t kLookups = 1'000'000;
    const auto macs = sampleMacs(kLookups);
    std::size_t hits = 0;
    const double findNs = nanosPer(kLookups, [&] {
        for (const auto mac : macs) hits += (*local)->registry().find(mac) ? 1 : 0;
    });
    fmt::print("longest-prefix lookup: {:.0f} ns per address, {} of {} registered\n", findNs, hits, kLookups);
    std::vector<std::string> texts;
    texts.reserve(macs.size() / 10);
    for (std::size_t i = 0; i < macs.size() / 10; ++i) texts.push_back(qv::vendordb::formatMac(macs[i]));
    std::size_t named = 0;
    const double answerNs = nanosPer(texts.size(), [&] {
        for (const auto& text : texts) named += (*local)->answer(text) ? 1 : 0;
    });
    fmt::print("answer (a whole row's fields, explanation text included): {:.0f} ns per address, {} of {} named\n",
               answerNs, named, texts.size());
    return 0;
}
