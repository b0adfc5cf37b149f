/*
 * Builds a whole lookup service inside the test process: the fixture registry, the built-in
 * catalog, a key ring holding kKey and a fresh signal database feed an analyzer, a service and a
 * server started on a free loopback port. Any failing step leaves url_ empty with its reason in
 * error_, and the destructor stops the server, closes the store and deletes the database files.
 */
#include "loopback_lookupd.h"

#include <unistd.h>

#include <atomic>

#include "vendordb/analyzer.h"
#include "vendordb/catalog.h"
#include "lookupd/keys.h"
#include "vendordb/registry.h"
#include "lookupd/server.h"
#include "lookupd/service.h"
#include "lookupd/signal_store.h"

namespace qv::lookupd::testing {

// Members are destroyed in reverse order, so the server goes before the service, analyzer and data
// it was built from.
struct LoopbackLookupd::Parts {
    std::unique_ptr<vendordb::Registry> registry;
    std::unique_ptr<vendordb::Catalog> catalog;
    std::unique_ptr<KeyRing> keys;
    std::unique_ptr<SignalStore> signals;
    std::unique_ptr<vendordb::Analyzer> analyzer;
    std::unique_ptr<Service> service;
    std::unique_ptr<Server> server;
};

LoopbackLookupd::LoopbackLookupd(const std::filesystem::path& fixtures, const std::filesystem::path& tempDir)
    : parts_(std::make_unique<Parts>()) {
    auto registry = vendordb::Registry::load(fixtures / "ieee");
    auto catalog = vendordb::Catalog::builtin();
    auto keys = KeyRing::parse(std::string(kKey) + "\n");
    // One database per instance: CTest runs cases side by side, and a process
    // may run several services.
    static std::atomic<int> instances{0};
    // Process id plus a per-process counter keeps parallel cases apart; for example, the third
    // instance in process 4321 gets lookupd-4321-2.db.
    db_ = tempDir / ("lookupd-" + std::to_string(::getpid()) + "-" + std::to_string(instances++) + ".db");
    std::filesystem::remove(db_);
    auto signals = SignalStore::open(db_);
    // The first failure, checked in the order registry, catalog, keys, signals, sets error_ and
    // returns while Parts still holds nothing.
    for (const Error* failed : {registry ? nullptr : &registry.error(), catalog ? nullptr : &catalog.error(),
                                keys ? nullptr : &keys.error(), signals ? nullptr : &signals.error()}) {
        if (failed) {
            error_ = failed->message();
            return;
        }
    }
    Parts& p = *parts_;
    p.registry = std::make_unique<vendordb::Registry>(std::move(*registry));
    p.catalog = std::make_unique<vendordb::Catalog>(std::move(*catalog));
    p.keys = std::make_unique<KeyRing>(std::move(*keys));
    p.signals = std::move(*signals);
    p.analyzer = std::make_unique<vendordb::Analyzer>(*p.registry, *p.catalog);
    p.service = std::make_unique<Service>(*p.analyzer, *p.keys, *p.signals, ServiceConfig{"1.1.0", "", 0});
    // Port 0 lets start() pick a free port and return it.
    p.server = std::make_unique<Server>(*p.service, ServerOptions{"127.0.0.1", 0, 8, 1 << 20, nullptr});
    if (auto port = p.server->start()) url_ = "http://127.0.0.1:" + std::to_string(*port);
    else error_ = port.error().message();
}

LoopbackLookupd::~LoopbackLookupd() {
    // The server goes first so no request touches the store while it closes.
    parts_->server.reset();
    parts_->signals.reset();
    // Removes the database with its -wal and -shm side files. After a failed start, the resets
    // above act on empty pointers.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db_.string() + suffix);
}

}  // namespace qv::lookupd::testing
