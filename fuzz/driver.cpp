// Runs an LLVMFuzzerTestOneInput target without libFuzzer: every file of the
// seed folders given, then random mutations of them, bounded by --runs and
// --seconds. Deterministic (fixed seed), so a failure reproduces.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by the fuzz target linked into the same program; main reaches it only through run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Input = std::vector<std::uint8_t>;

// The target's return value is ignored; a failed check shows only as the abort inside the target,
// which ends the whole run.
void run(const Input& input) { LLVMFuzzerTestOneInput(input.data(), input.size()); }

// Applies 1 to 8 random edits to a copy of the seed: overwrite a byte, insert one, erase one,
// duplicate a slice, or place a byte from a fixed list. For an empty input pos is 0, so only the
// insert and the appended list byte take effect.
Input mutate(const Input& seed, std::mt19937& rng) {
    Input out = seed;
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < edits; ++i) {
        // pos may equal out.size(), one past the end, so inserts can append; overwrite and erase
        // test for that case.
        const auto pos = out.empty() ? 0 : rng() % (out.size() + 1);
        switch (rng() % 5) {
            case 0: if (!out.empty() && pos < out.size()) out[pos] = static_cast<std::uint8_t>(rng()); break;
            case 1: out.insert(out.begin() + static_cast<long>(pos), static_cast<std::uint8_t>(rng())); break;
            case 2: if (pos < out.size()) out.erase(out.begin() + static_cast<long>(pos)); break;
            case 3: if (!out.empty()) {  // duplicate a slice
                const auto from = rng() % out.size();
                // len stays within the bytes after from: with 10 bytes and from 7, at most 3 are
                // copied.
                const auto len = std::min<std::size_t>(out.size() - from, 1 + rng() % 16);
                // The slice is copied out first because inserting a range taken from the same
                // vector into itself is not allowed by the standard.
                Input slice(out.begin() + static_cast<long>(from), out.begin() + static_cast<long>(from + len));
                out.insert(out.begin() + static_cast<long>(pos), slice.begin(), slice.end());
            } break;
            default: {  // an interesting byte
                static constexpr std::uint8_t kBytes[] = {0, 0xff, 0x7f, 0x80, '\n', '\r', ':', ',', '"', '\\', '%'};
                const auto byte = kBytes[rng() % sizeof kBytes];
                if (pos < out.size()) out[pos] = byte; else out.push_back(byte);
            }
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    long runs = 10000;
    double seconds = 10;
    // The empty input is always a seed, so there is something to mutate even when no folder is
    // given.
    std::vector<Input> seeds{Input{}};
    for (int i = 1; i < argc; ++i) {
        // Any other argument is taken as a folder; a bad number makes stol or stod throw, and an
        // unreadable folder makes directory_iterator throw, which ends the program.
        if (std::strncmp(argv[i], "--runs=", 7) == 0) {
            runs = std::stol(argv[i] + 7);
        } else if (std::strncmp(argv[i], "--seconds=", 10) == 0) {
            seconds = std::stod(argv[i] + 10);
        } else {
            // Reads only the top level of each folder, each entry as raw bytes.
            for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
                std::ifstream file(entry.path(), std::ios::binary);
                seeds.emplace_back(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            }
        }
    }
    // Every seed runs once unchanged before any mutation.
    for (const auto& seed : seeds) run(seed);

    // The fixed seed gives the same inputs in the same order on every run with the same seeds;
    // only how many run can differ when --seconds stops first.
    std::mt19937 rng(12345);
    const auto stopAt = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long done = 0;
    // Stops at whichever comes first, --runs inputs or --seconds of wall time.
    for (; done < runs && std::chrono::steady_clock::now() < stopAt; ++done) {
        run(mutate(seeds[rng() % seeds.size()], rng));
    }
    // Reaching here means no target aborted; done counts only mutated inputs, not the seed runs.
    std::printf("%zu seeds, %ld mutated inputs, no crash\n", seeds.size(), done);
    return 0;
}
