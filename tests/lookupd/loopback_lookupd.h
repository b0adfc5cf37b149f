#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "lookupd/analyzer.h"
#include "lookupd/catalog.h"
#include "lookupd/keys.h"
#include "lookupd/registry.h"
#include "lookupd/server.h"
#include "lookupd/service.h"
#include "lookupd/signal_store.h"

namespace qv::lookupd::testing {

// Our lookup service in this process on a loopback port, over the test
// registry in `fixtures` and a signal database of its own in `tempDir`;
// it accepts the key "qv_live_e2e". ok() is false when it could not start.
class LoopbackLookupd {
public:
    static constexpr const char* kKey = "qv_live_e2e";

    LoopbackLookupd(const std::filesystem::path& fixtures, const std::filesystem::path& tempDir) {
        auto registry = Registry::load(fixtures / "ieee");
        auto catalog = Catalog::builtin();
        auto keys = KeyRing::parse(std::string(kKey) + "\n");
        // One database per process: CTest runs cases side by side.
        db_ = tempDir / ("lookupd-" + std::to_string(::getpid()) + ".db");
        std::filesystem::remove(db_);
        auto signals = SignalStore::open(db_);
        if (!registry || !catalog || !keys || !signals) return;
        registry_ = std::make_unique<Registry>(std::move(*registry));
        catalog_ = std::make_unique<Catalog>(std::move(*catalog));
        keys_ = std::make_unique<KeyRing>(std::move(*keys));
        signals_ = std::move(*signals);
        analyzer_ = std::make_unique<Analyzer>(*registry_, *catalog_);
        service_ = std::make_unique<Service>(*analyzer_, *keys_, *signals_, ServiceConfig{"1.1.0", "", 0});
        server_ = std::make_unique<Server>(*service_, ServerOptions{"127.0.0.1", 0, 8, 1 << 20, nullptr});
        if (auto port = server_->start()) url_ = "http://127.0.0.1:" + std::to_string(*port);
    }
    ~LoopbackLookupd() {
        server_.reset();
        signals_.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(db_.string() + suffix);
    }
    LoopbackLookupd(const LoopbackLookupd&) = delete;
    LoopbackLookupd& operator=(const LoopbackLookupd&) = delete;

    bool ok() const { return !url_.empty(); }
    const std::string& url() const { return url_; }

private:
    std::unique_ptr<Registry> registry_;
    std::unique_ptr<Catalog> catalog_;
    std::unique_ptr<KeyRing> keys_;
    std::unique_ptr<SignalStore> signals_;
    std::unique_ptr<Analyzer> analyzer_;
    std::unique_ptr<Service> service_;
    std::unique_ptr<Server> server_;
    std::string url_;
    std::filesystem::path db_;
};

}  // namespace qv::lookupd::testing
