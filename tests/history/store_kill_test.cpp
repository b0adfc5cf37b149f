// Kills a process at random moments while it writes preferences and history,
// then checks what a user would find at the next start: a file that reads
// strictly as JSON and holds the state of the last finished write or of the
// one that was under way, whole (a window size never half of one), and no
// leftover of the killed write.
//
//   store_kill_test [KILLS [FOLDER]]   (300 kills in the temporary folder
//   when not given)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "history/codec.h"
#include "history/history.h"
#include "platform/atomic_file.h"
#include "settings/preferences.h"
#include "settings/fake_credentials.h"
#include "settings/scratch_dir.h"
#include "settings/settings.h"

namespace {

using namespace qv;
using namespace std::chrono;

// Write k stores k: odd k as the window size k x k, even k as a new history
// entry, so that the state after write m is known exactly.
history::Entry entryOf(long k) {
    history::Entry e;
    e.Time = Timestamp(sys_days(year(2026) / 12 / 15)) + seconds(k) + nanoseconds(k % 1000);
    e.Subnet = "10.0.0.0/16";
    e.Network = std::to_string(k);
    for (int i = 0; i < 12; ++i) {
        history::Device d;
        d.IP = fmt::format("10.0.{}.{}", i / 250, i % 250 + 1);
        d.MAC = fmt::format("02:00:00:00:{:02x}:{:02x}", i / 256, i % 256);
        d.Hostname = fmt::format("host-{}-{}.local", k, i);
        d.Enriched = i % 2 == 0;
        d.Notes = std::string(60, static_cast<char>('a' + i % 26));
        e.Devices.push_back(std::move(d));
    }
    return e;
}

std::expected<void, Error> write(settings::Store& settings, history::Store& store, long k) {
    if (k % 2 == 1) return settings.SetWindowSize(static_cast<float>(k), static_cast<float>(k));
    return store.Add(entryOf(k));
}

// The number of the last write that `prefs` holds, or an explanation of why
// what it holds is no state that any write left.
std::expected<long, std::string> stateOf(const settings::Preferences& prefs) {
    const double width = prefs.Float(settings::windowWidthKey);
    if (width != prefs.Float(settings::windowHeightKey))
        return std::unexpected(fmt::format("a mixed window size {} x {}", width, prefs.Float(settings::windowHeightKey)));
    const long odd = static_cast<long>(width);
    const std::string stored = prefs.Text(history::historyKey);
    const auto decoded = history::decodeEntries(stored.empty() ? "[]" : stored);
    if (!decoded.whole) return std::unexpected("the history does not read whole");
    const long even = decoded.entries.empty() ? 0 : std::stol(decoded.entries.front().Network);
    const long last = std::max(odd, even);
    const long wantOdd = last % 2 == 1 ? last : std::max(0L, last - 1);
    const long wantEven = last % 2 == 0 ? last : last - 1;
    if (odd != wantOdd || even != wantEven)
        return std::unexpected(fmt::format("window size {} and newest entry {} are not one state", odd, even));
    const auto count = static_cast<std::size_t>(std::min<long>(wantEven / 2, history::maxEntries));
    if (decoded.entries.size() != count)
        return std::unexpected(fmt::format("{} entries after write {}", decoded.entries.size(), last));
    for (std::size_t i = 0; i < count; ++i)
        if (decoded.entries[i] != entryOf(wantEven - 2 * static_cast<long>(i)))
            return std::unexpected(fmt::format("entry {} differs after write {}", i, last));
    return last;
}

// Writes one after another from the state found, telling the parent the
// number of each finished write, until it is killed.
[[noreturn]] void writer(const std::filesystem::path& file, int report) {
    alarm(60);  // never outlives a parent that failed to kill it
    auto prefs = settings::Preferences::Open(file);
    if (!prefs) _exit(2);
    history::Store store(*prefs, [](std::string_view) {});
    settings::Store settings(*prefs, std::make_shared<settings::testing::FakeCredentialEntry>());
    auto found = stateOf(**prefs);
    if (!found) _exit(3);
    for (long k = *found + 1;; ++k) {
        if (!write(settings, store, k)) _exit(4);
        if (::write(report, &k, sizeof k) != sizeof k) _exit(5);
    }
}

// The mean time of one write, from the writer's next few reports.
microseconds timeOfWrites(int reports, long& last) {
    constexpr int writes = 5;
    const auto started = steady_clock::now();
    for (int i = 0; i < writes; ++i)
        if (read(reports, &last, sizeof last) != sizeof last) break;
    return duration_cast<microseconds>(steady_clock::now() - started) / writes;
}

int leftoversIn(const std::filesystem::path& folder) {
    int count = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder))
        if (file.path().filename().string().find(".tmp-") != std::string::npos) ++count;
    return count;
}

}  // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : 300;
    settings::testing::ScratchDir dir(argc > 2 ? argv[2] : "");
    const auto file = dir.path() / "com.quorvalan.scanner" / "preferences.json";
    std::mt19937 rng(20261215);
    long finished = 0;
    int leftoversFound = 0, failures = 0;
    microseconds writeTime{0};

    for (int round = 0; round < kills && failures < 5; ++round) {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) return 1;
        const pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) {
            close(pipeFds[0]);
            writer(file, pipeFds[1]);
        }
        close(pipeFds[1]);
        // Once a write has finished, kill at a random moment of the next few:
        // in every step of a write, in proportion to the time it takes.
        pollfd ready{pipeFds[0], POLLIN, 0};
        const bool wrote = poll(&ready, 1, 20000) == 1;
        long last = -1, k = 0;
        if (round == 0 && wrote) writeTime = timeOfWrites(pipeFds[0], last);
        std::this_thread::sleep_for(microseconds(rng() % (2 * writeTime.count() + 1)));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);

        while (read(pipeFds[0], &k, sizeof k) == sizeof k) last = k;
        close(pipeFds[0]);
        if (!wrote || last < 0 || !WIFSIGNALED(status)) {
            fmt::print(stderr, "round {}: the writer failed (status {:#x})\n", round, status);
            ++failures;
            continue;
        }

        leftoversFound += leftoversIn(file.parent_path());
        const auto text = platform::readFileIfExists(file);
        if (!text || !*text || !nlohmann::json::accept(**text)) {
            fmt::print(stderr, "round {}: the file is not strict JSON\n", round);
            ++failures;
            continue;
        }
        auto prefs = settings::Preferences::Open(file);
        const auto state = prefs ? stateOf(**prefs) : std::unexpected(prefs.error().message());
        if (!state || (*state != last && *state != last + 1)) {
            fmt::print(stderr, "round {}: after write {} finished the file holds {}\n", round, last,
                       state ? std::to_string(*state) : state.error());
            ++failures;
        }
        if (leftoversIn(file.parent_path()) != 0) {
            fmt::print(stderr, "round {}: a leftover survived the next open\n", round);
            ++failures;
        }
        finished = state ? *state : last;
    }
    fmt::print("{} kills during {} writes of preferences and history ({} µs each) in {}: {} left a temporary "
               "file (all removed at the next open), {} failures\n",
               kills, finished, writeTime.count(), dir.path().string(), leftoversFound, failures);
    return failures == 0 ? 0 : 1;
}
