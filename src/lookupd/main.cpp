// quorvalan-lookupd: the self-hostable lookup service.
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "base/quote.h"
#include "vendordb/analyzer.h"
#include "vendordb/catalog.h"
#include "lookupd/keys.h"
#include "lookupd/options.h"
#include "vendordb/registry.h"
#include "lookupd/server.h"
#include "lookupd/service.h"
#include "lookupd/signal_store.h"

namespace {

// Exit code for a bad command line or an unreadable input file; other startup failures exit with
// 1.
constexpr int kUsageOrFileError = 2;

int fail(int code, const std::string& message) {
    fmt::print(stderr, "quorvalan-lookupd: {}\n", message);
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace qv::lookupd;
    namespace vendordb = qv::vendordb;
    // QV_LOOKUPD_VERSION becomes the default for --latest-version.
    auto options = parseOptions(std::vector<std::string>(argv + 1, argv + argc), QV_LOOKUPD_VERSION);
    if (!options) return fail(kUsageOrFileError, options.error().message() + " (see --help)");
    if (options->help) {
        fmt::print("{}", usage());
        return 0;
    }

    // Signals are taken by sigwait below, so every thread started later must block them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask is set in this thread before any other starts, and new threads inherit it, so
    // SIGINT and SIGTERM stay pending until sigwait takes them. SIGPIPE is ignored so that a write
    // to a closed connection returns an error rather than ending the process.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    auto keys = KeyRing::load(options->keysFile);
    if (!keys) return fail(kUsageOrFileError, keys.error().message());
    // Only a warning; startup goes on.
    if (readableByOthers(options->keysFile)) {
        fmt::print(stderr, "quorvalan-lookupd: warning: the key file {} can be read by its group or by others; "
                   "make it private (chmod 600)\n", qv::quote(options->keysFile));
    }
    const auto loadStart = std::chrono::steady_clock::now();
    auto registry = vendordb::Registry::load(options->dataDir);
    if (!registry) return fail(kUsageOrFileError, registry.error().message());
    // Only the registry load is timed, for the startup line below.
    const std::chrono::duration<double, std::milli> loadTime = std::chrono::steady_clock::now() - loadStart;
    auto catalog = vendordb::Catalog::builtin();
    if (!catalog) return fail(1, catalog.error().message());
    // Both TLS files are checked here so that an unreadable one exits with code 2 before the
    // database is opened. A certificate or key that Server::start cannot load gives code 1
    // instead.
    for (const auto& file : {options->tlsCert, options->tlsKey}) {
        if (!file.empty() && !std::ifstream(file)) return fail(kUsageOrFileError, "cannot read TLS file " + qv::quote(file));
    }
    auto signals = SignalStore::open(options->dbFile);
    if (!signals) return fail(kUsageOrFileError, signals.error().message());

    const vendordb::Analyzer analyzer(*registry, *catalog);
    Service service(analyzer, *keys, **signals,
                    {options->latestVersion, options->downloadURL, options->rateLimit});
    ServerOptions serving;
    serving.host = options->host;
    serving.port = options->port;
    serving.threads = options->threads;
    serving.log = stderr;
    serving.tlsCert = options->tlsCert;
    serving.tlsKey = options->tlsKey;
    serving.maxConnectionsPerAddress = options->maxConnectionsPerAddress;
    Server server(service, serving);
    // start() returns the port actually bound, so a listen port of 0 prints the one the system
    // chose.
    auto port = server.start();
    if (!port) return fail(1, port.error().message());
    fmt::print(stderr, "quorvalan-lookupd: {} registry listings ({} unreadable, skipped) loaded in {:.0f} ms; {} API "
               "key(s); listening on {}://{}:{}\n",
               registry->size(), registry->malformed(), loadTime.count(), keys->size(),
               options->tlsCert.empty() ? "http" : "https", options->host, *port);

    int received = 0;
    // The main thread sleeps here until SIGINT or SIGTERM, and stop() then waits for every serving
    // thread.
    sigwait(&stopSignals, &received);
    fmt::print(stderr, "quorvalan-lookupd: stopping on signal {}\n", received);
    server.stop();
    return 0;
}
