#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "platform/credentials.h"

namespace qv::settings::testing {

// A credential entry in memory that can be slowed down or made to fail.
class FakeCredentialEntry final : public platform::CredentialEntry {
public:
    std::optional<std::string> secret;
    std::optional<Error> failure;  // every call fails with it
    std::chrono::milliseconds readDelay{0};
    std::atomic<int> reads{0};

    // Answers with what was stored when the call came in, after `readDelay`.
    std::expected<std::optional<std::string>, Error> read(const Context& ctx) override {
        ++reads;
        std::expected<std::optional<std::string>, Error> answer;
        {
            std::lock_guard guard(lock_);
            answer = failure ? decltype(answer)(std::unexpected(*failure)) : decltype(answer)(secret);
        }
        if (readDelay.count() > 0 && ctx.waitFor(readDelay)) return std::unexpected(*ctx.err());
        return answer;
    }
    std::expected<void, Error> write(const Context&, std::string_view text) override {
        std::lock_guard guard(lock_);
        if (failure) return std::unexpected(*failure);
        secret = std::string(text);
        return {};
    }
    std::expected<void, Error> erase(const Context&) override {
        std::lock_guard guard(lock_);
        if (failure) return std::unexpected(*failure);
        secret.reset();
        return {};
    }
    std::optional<std::string> stored() {
        std::lock_guard guard(lock_);
        return secret;
    }

private:
    std::mutex lock_;
};

}  // namespace qv::settings::testing
