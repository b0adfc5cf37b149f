#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace qv::lookupd::testing {

// Our lookup service in this process on a loopback port, over the test
// registry in `fixtures` and a signal database of its own in `tempDir`;
// it accepts the key kKey. ok() is false when it could not start, and
// error() says why. Free of the service's headers, so that Qt code can
// include it.
class LoopbackLookupd {
public:
    static constexpr const char* kKey = "qv_live_e2e";

    LoopbackLookupd(const std::filesystem::path& fixtures, const std::filesystem::path& tempDir);
    ~LoopbackLookupd();
    LoopbackLookupd(const LoopbackLookupd&) = delete;
    LoopbackLookupd& operator=(const LoopbackLookupd&) = delete;

    bool ok() const { return !url_.empty(); }
    const std::string& url() const { return url_; }
    const std::string& error() const { return error_; }

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
    std::string url_;
    std::string error_;
    std::filesystem::path db_;
};

}  // namespace qv::lookupd::testing
