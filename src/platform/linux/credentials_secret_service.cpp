// The credential store through the Secret Service D-Bus API. libsecret stays
// in this file: its headers clash with Qt's keywords.
#include <libsecret/secret.h>

#include <memory>

#include "platform/credentials.h"

namespace qv::platform {

namespace {

// The generic schema that other Secret Service clients use for service/account
// pairs, so that the entry can be inspected with the usual tools.
const SecretSchema& genericSchema() {
    static const SecretSchema schema = {
        "org.freedesktop.Secret.Generic",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"username", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return schema;
}

struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct CancellableUnref {
    void operator()(GCancellable* c) const { g_object_unref(c); }
};

// A GCancellable that is cancelled when `ctx` ends, for the length of one call.
class CallCancellation {
public:
    explicit CallCancellation(const Context& ctx) : ctx_(ctx), cancellable_(g_cancellable_new()) {
        GCancellable* raw = cancellable_.get();
        subscription_ = ctx.onDone([raw] { g_cancellable_cancel(raw); });
    }
    GCancellable* get() const { return cancellable_.get(); }

    // The error for a failed call: the context's when it ended, else the store's.
    Error failure(GError* error) const {
        std::unique_ptr<GError, GErrorFree> owned(error);
        if (auto ended = ctx_.err()) return Error::wrap("secret service", *ended);
        return Error(std::string("secret service: ") + (error ? error->message : "unknown failure"));
    }

private:
    Context ctx_;
    std::unique_ptr<GCancellable, CancellableUnref> cancellable_;
    Context::Subscription subscription_;
};

class SecretServiceEntry final : public CredentialEntry {
public:
    SecretServiceEntry(std::string service, std::string account)
        : service_(std::move(service)), account_(std::move(account)) {}

    std::expected<std::optional<std::string>, Error> read(const Context& ctx) override {
        CallCancellation call(ctx);
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(&genericSchema(), call.get(), &error, "service", service_.c_str(),
                                                    "username", account_.c_str(), nullptr);
        if (error) return std::unexpected(call.failure(error));
        if (!secret) return std::nullopt;
        std::string text(secret);
        secret_password_free(secret);
        return text;
    }

    std::expected<void, Error> write(const Context& ctx, std::string_view secret) override {
        CallCancellation call(ctx);
        GError* error = nullptr;
        const std::string label = service_ + " " + account_;
        const std::string text(secret);
        if (!secret_password_store_sync(&genericSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(), text.c_str(),
                                        call.get(), &error, "service", service_.c_str(), "username",
                                        account_.c_str(), nullptr))
            return std::unexpected(call.failure(error));
        return {};
    }

    std::expected<void, Error> erase(const Context& ctx) override {
        CallCancellation call(ctx);
        GError* error = nullptr;
        // FALSE without an error only means that there was nothing to delete.
        secret_password_clear_sync(&genericSchema(), call.get(), &error, "service", service_.c_str(), "username",
                                   account_.c_str(), nullptr);
        if (error) return std::unexpected(call.failure(error));
        return {};
    }

private:
    std::string service_;
    std::string account_;
};

}  // namespace

std::shared_ptr<CredentialEntry> systemCredentialEntry(std::string service, std::string account) {
    return std::make_shared<SecretServiceEntry>(std::move(service), std::move(account));
}

}  // namespace qv::platform
