// quorvalan-lookupd as a process on loopback, under attack for about ten
// seconds: slow clients, huge chunked bodies and header floods beside an
// honest client. Its memory must stay flat and the honest lookups prompt.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/core.h>
#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Written as the only line of the key file and sent as the bearer token by every keyed request.
constexpr const char* kKey = "hostile-test-key";
// Per-address limits count by source address: the attackers and the honest
// client come from different loopback addresses.
constexpr const char* kAttacker = "127.0.0.2";
constexpr const char* kHonest = "127.0.0.3";
constexpr const char* kFlooder = "127.0.0.4";

class Lookupd {
public:
    // Builds a per-process directory with the key file, forks and execs the server binary, and
    // sends its stderr to a log. It then polls the log for the port the server reports.
    Lookupd() : dir_(fs::path(testing::TempDir()) / fmt::format("lookupd-hostile-{}", getpid())) {
        fs::create_directories(dir_);
        std::ofstream(dir_ / "keys") << kKey << "\n";
        fs::permissions(dir_ / "keys", fs::perms::owner_read | fs::perms::owner_write);
        const auto log = dir_ / "log";
        pid_ = fork();
        // Child branch: stderr goes to the log file, where the parent finds the port and the later
        // connection-cap note.
        if (pid_ == 0) {
            const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, STDERR_FILENO);
            const std::string keys = (dir_ / "keys").string(), db = (dir_ / "s.db").string();
            // Listening on port 0 lets the server choose a port, which it then reports in the log.
            execl(QV_LOOKUPD_BINARY, QV_LOOKUPD_BINARY, "--listen", "127.0.0.1:0", "--keys", keys.c_str(), "--data",
                  QV_LOOKUPD_FIXTURES "/ieee", "--db", db.c_str(), "--threads", "4", "--rate-limit", "0", nullptr);
            // Reached only if execl fails. _exit skips the atexit handlers and buffer flushes
            // inherited from the test process.
            _exit(127);
        }
        const std::regex listening("listening on http://127\\.0\\.0\\.1:([0-9]+)");
        // Tries 200 times 50 ms, about 10 s. If the line never appears, port_ stays 0, which the
        // test's ASSERT_GT reports together with the log.
        for (int i = 0; i < 200 && port_ == 0; ++i) {
            std::this_thread::sleep_for(50ms);
            std::smatch m;
            const auto text = this->log();
            if (std::regex_search(text, m, listening)) port_ = std::stoi(m[1]);
        }
    }
    ~Lookupd() {
        if (pid_ > 0) {
            // SIGTERM, then waitpid, so the child is reaped before its directory is removed.
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        fs::remove_all(dir_);
    }
    int port() const { return port_; }
    std::string log() const {
        std::ifstream in(dir_ / "log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Resident memory in kB.
    long rss() const {
        std::ifstream status(fmt::format("/proc/{}/status", pid_));
        for (std::string line; std::getline(status, line);) {
            // For a line such as "VmRSS:     12345 kB", substr(6) leaves "     12345 kB". stol
            // skips the spaces and stops at " kB", giving 12345. If the file or line is missing,
            // the function returns -1.
            if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
        }
        return -1;
    }

private:
    fs::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// Binds the client socket to the given loopback source address, with an ephemeral port, before
// connecting to 127.0.0.1. This way the server counts each role's connections under a separate
// peer address. Returns -1 on failure.
int connectFrom(const char* source, int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(static_cast<uint16_t>(port));
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // 5 s receive and send timeouts, so a blocking recv or send in readReply or lookup cannot hang
    // the test.
    timeval timeout{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The status of the answer, or 0 when none came.
int statusOf(const std::string& reply) {
    // "HTTP/1.1 " is 9 characters, so the three status digits sit at 9 to 11 and need at least 12
    // bytes; "HTTP/1.1 413 ..." gives 413.
    if (!reply.starts_with("HTTP/1.1 ") || reply.size() < 12) return 0;
    return std::stoi(reply.substr(9, 3));
}

std::string readReply(int fd) {
    std::string reply;
    char buffer[4096];
    // Stops at the end of the header block, on EOF or error, or when the 5 s receive timeout makes
    // recv fail. Any body is ignored.
    for (ssize_t n; reply.find("\r\n\r\n") == std::string::npos && (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) {
        reply.append(buffer, static_cast<size_t>(n));
    }
    return reply;
}

// Sends `head`, then up to `bodyBytes` of `chunk` until the server answers or
// stops reading; returns the answer's status and how much of the body went out.
std::pair<int, std::size_t> flood(int port, const std::string& head, const std::string& chunk, std::size_t bodyBytes) {
    const int fd = connectFrom(kFlooder, port);
    if (fd < 0) return {0, 0};
    std::size_t sent = 0;
    // The head goes out in blocking mode; only the body phase is non-blocking.
    if (send(fd, head.data(), head.size(), MSG_NOSIGNAL) < 0) return {0, 0};
    fcntl(fd, F_SETFL, O_NONBLOCK);
    std::string reply;
    const auto until = Clock::now() + 8s;
    // Ends at 8 s, once a full header block has arrived, on EOF or error, or on a poll event that
    // is neither readable nor writable.
    while (Clock::now() < until && reply.find("\r\n\r\n") == std::string::npos) {
        // POLLOUT is requested only while body bytes remain. The header flood has bodyBytes 0, so
        // it just waits for the answer.
        pollfd p{fd, static_cast<short>(POLLIN | (sent < bodyBytes ? POLLOUT : 0)), 0};
        if (poll(&p, 1, 100) <= 0) continue;
        // Reading is checked before writing, so once the server starts answering, the loop stops
        // pushing body.
        if (p.revents & POLLIN) {
            char buffer[4096];
            const auto n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            reply.append(buffer, static_cast<size_t>(n));
        } else if (p.revents & POLLOUT) {
            const auto n = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            // EAGAIN only means the socket buffer is full, so the loop retries. Any other error,
            // such as a reset by the server, ends the flood.
            if (n < 0 && errno != EAGAIN) break;
            if (n > 0) sent += static_cast<size_t>(n);
        } else {
            break;
        }
    }
    close(fd);
    return {statusOf(reply), sent};
}

TEST(HostileClients, HonestLookupsStayPromptAndMemoryFlat) {
    Lookupd server;
    ASSERT_GT(server.port(), 0) << server.log();
    const int port = server.port();

    const auto lookup = [&] {
        const auto start = Clock::now();
        const int fd = connectFrom(kHonest, port);
        if (fd < 0) return std::pair{0, 10.0};
        const auto request = fmt::format(
            "GET /v1/mac/f4:bd:9e:12:34:56 HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer {}\r\n\r\n", kKey);
        (void)send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        const int status = statusOf(readReply(fd));
        close(fd);
        return std::pair{status, std::chrono::duration<double>(Clock::now() - start).count()};
    };
    // Confirms the server answers before the baseline memory is taken.
    ASSERT_EQ(lookup().first, 200);
    const long baseline = server.rss();

    std::atomic<bool> done{false};
    // Starts at the baseline, and the sampler raises it every 50 ms until done is set.
    std::atomic<long> peak{baseline};
    std::thread sampler([&] {
        while (!done) {
            peak = std::max(peak.load(), server.rss());
            std::this_thread::sleep_for(50ms);
        }
    });

    // 100 clients that each send one byte a second, reconnecting when cut off.
    std::atomic<int> slowConnects{0};
    std::thread slow([&] {
        std::vector<int> fds(100, -1);
        // Never contains a blank line, so the request head is never finished. at[i] % size would
        // repeat it, but at one byte a second only about ten bytes go out.
        const std::string trickle = "POST /v1/mac/batch HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(64, 'a');
        std::vector<std::size_t> at(fds.size(), 0);
        for (const auto end = Clock::now() + 10s; Clock::now() < end;) {
            for (std::size_t i = 0; i < fds.size(); ++i) {
                if (fds[i] < 0) {
                    fds[i] = connectFrom(kAttacker, port);
                    at[i] = 0;
                    if (fds[i] >= 0) ++slowConnects;
                }
                // MSG_DONTWAIT keeps one full socket from stalling the round, and MSG_NOSIGNAL
                // avoids SIGPIPE. Any failed send, EAGAIN included, closes the socket, and it
                // reconnects on the next round.
                if (fds[i] >= 0 && send(fds[i], &trickle[at[i]++ % trickle.size()], 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
                    close(fds[i]);
                    fds[i] = -1;
                }
            }
            std::this_thread::sleep_for(1s);
        }
        for (const int fd : fds) {
            if (fd >= 0) close(fd);
        }
    });

    // Bodies and headers far beyond the limits, one after another.
    struct Attack {
        const char* name;
        std::string head;
        std::string chunk;
        std::size_t bytes;
        int status;
    };
    // One valid chunk: the hex size 10000 is 65,536 bytes of '['. It is sent repeatedly and the
    // terminating zero chunk never follows. 50u << 20 is 52,428,800 bytes, i.e. 800 chunks.
    const std::string chunkOf64k = fmt::format("10000\r\n{}\r\n", std::string(0x10000, '['));
    const auto keyLine = fmt::format("Authorization: Bearer {}\r\n", kKey);
    std::string headerFlood = "GET /v1/mac/f4:bd:9e:12:34:56 HTTP/1.1\r\nHost: x\r\n" + keyLine;
    // Each line is about 53 to 56 bytes, so 2,000 of them add over 100 kB of headers.
    for (int i = 0; i < 2000; ++i) headerFlood += fmt::format("X-Flood-{}: {}\r\n", i, std::string(40, 'h'));
    headerFlood += "\r\n";
    // The expected statuses: 401 for the unkeyed body, 413 for both oversized bodies that reach a
    // body limit, 431 for the header flood, and 415 for the text/plain body with a foreign Origin.
    const std::vector<Attack> attacks = {
        {"50 MB chunked, no key", "POST /v1/mac/extract HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n",
         chunkOf64k, 50u << 20, 401},
        {"50 MB chunked, keyed", "POST /v1/mac/extract HTTP/1.1\r\nHost: x\r\n" + keyLine +
                                     "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
         chunkOf64k, 50u << 20, 413},
        {"50 MB chunked signals",
         "POST /v1/community/device-signals HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
         "Transfer-Encoding: chunked\r\n\r\n",
         chunkOf64k, 50u << 20, 413},
        {"2,000 header lines", headerFlood, "", 0, 431},
        {"text/plain signals", "POST /v1/community/device-signals HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                               "Origin: https://elsewhere.example\r\nContent-Length: 1000000\r\n\r\n",
         std::string(4096, ' '), 1000000, 415},
    };
    // Written only by the big thread and read after it is joined.
    std::vector<std::pair<int, std::size_t>> outcomes(attacks.size());
    std::thread big([&] {
        for (std::size_t i = 0; i < attacks.size(); ++i) {
            outcomes[i] = flood(port, attacks[i].head, attacks[i].chunk, attacks[i].bytes);
        }
    });

    // The honest client: one keyed lookup a second while all that goes on.
    std::vector<double> took;
    // Ten lookups, one a second, overlapping the slow clients' 10 s and the floods.
    for (int i = 0; i < 10; ++i) {
        std::this_thread::sleep_for(1s);
        const auto [status, seconds] = lookup();
        EXPECT_EQ(status, 200) << "lookup " << i;
        took.push_back(seconds);
    }
    slow.join();
    big.join();
    // The sampler stops only after both load threads have ended, so peak covers the whole run.
    done = true;
    sampler.join();

    for (std::size_t i = 0; i < took.size(); ++i) EXPECT_LT(took[i], 1.0) << "lookup " << i;
    for (std::size_t i = 0; i < attacks.size(); ++i) {
        EXPECT_EQ(outcomes[i].first, attacks[i].status) << attacks[i].name;
        // The server stopped reading long before the end.
        if (attacks[i].bytes >= (50u << 20)) {
            EXPECT_LT(outcomes[i].second, attacks[i].bytes / 2) << attacks[i].name;
        }
    }
    // Each slow client was cut off by the header deadline and came back.
    EXPECT_GT(slowConnects.load(), 100);
    const long grown = peak - baseline;
    // Stored as a property in the test's XML report.
    RecordProperty("rss_growth_kb", static_cast<int>(grown));
    fmt::print("baseline RSS {} kB, peak {} kB, slow connections {}, lookup seconds max {:.3f}\n", baseline,
               peak.load(), slowConnects.load(), *std::max_element(took.begin(), took.end()));
    // Each refused body costs at most the 1 MiB limit while it is read; a
    // sanitizer build holds freed blocks back for a while, hence the margin.
    EXPECT_LT(grown, 16 * 1024) << "kB of growth";
    EXPECT_NE(server.log().find("note: connections from \"127.0.0.2\" reached the cap"), std::string::npos);
}

}  // namespace
