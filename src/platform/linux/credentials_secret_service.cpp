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

// Only a store that is not there at all: no session bus, or no owner of the
// Secret Service name that the bus could start. Anything else (a daemon that
// timed out, refused or crashed) is a failure with its own cause.
bool serviceAbsent(const GError* error) {
    if (!error) return false;
    if (error->domain == G_DBUS_ERROR)
        return error->code == G_DBUS_ERROR_SERVICE_UNKNOWN || error->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER ||
               error->code == G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND;
    if (error->domain == G_IO_ERROR)
        return error->code == G_IO_ERROR_NOT_FOUND || error->code == G_IO_ERROR_CONNECTION_REFUSED ||
               // "Cannot autolaunch D-Bus without X11 $DISPLAY": no bus address at all.
               (error->code == G_IO_ERROR_FAILED && !g_getenv("DBUS_SESSION_BUS_ADDRESS"));
    return false;
}

struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
struct CancellableUnref {
    void operator()(GCancellable* c) const { g_object_unref(c); }
};
struct ObjectUnref {
    void operator()(gpointer o) const { g_object_unref(o); }
};
struct HashTableUnref {
    void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
struct ItemListFree {
    void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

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

    std::expected<CredentialRead, Error> read(const Context& ctx) override {
        CallCancellation call(ctx);
        GError* error = nullptr;
        std::unique_ptr<SecretService, ObjectUnref> service(
            secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, call.get(), &error));
        if (!service) {
            if (ctx.err() || !serviceAbsent(error)) return std::unexpected(call.failure(error));
            std::unique_ptr<GError, GErrorFree> owned(error);
            return CredentialRead{CredentialRead::State::NoService, {}, error->message};
        }
        // Without SECRET_SEARCH_UNLOCK: a locked item is listed, never unlocked.
        auto items = search(service.get(), call, SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS, &error);
        if (error) return std::unexpected(call.failure(error));
        bool locked = false;
        for (GList* l = items.get(); l; l = l->next) {
            auto* item = static_cast<SecretItem*>(l->data);
            if (secret_item_get_locked(item)) {
                locked = true;
                continue;
            }
            SecretValue* value = secret_item_get_secret(item);
            if (!value) continue;
            std::string text = secret_value_get_text(value) ? secret_value_get_text(value) : "";
            secret_value_unref(value);
            return CredentialRead{CredentialRead::State::Found, std::move(text), {}};
        }
        if (locked) return CredentialRead{CredentialRead::State::Locked, {}, {}};
        // No entry: it may still sit in a keyring that is locked as a whole.
        std::unique_ptr<SecretCollection, ObjectUnref> keyring(secret_collection_for_alias_sync(
            service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, call.get(), &error));
        if (error) return std::unexpected(call.failure(error));
        if (keyring && secret_collection_get_locked(keyring.get())) return CredentialRead{CredentialRead::State::Locked, {}, {}};
        return CredentialRead{CredentialRead::State::Missing, {}, {}};
    }

    std::expected<void, Error> unlock(const Context& ctx) override {
        CallCancellation call(ctx);
        GError* error = nullptr;
        std::unique_ptr<SecretService, ObjectUnref> service(
            secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, call.get(), &error));
        if (!service) return std::unexpected(call.failure(error));
        // The entry's own items when there are any, else the keyring that takes new ones.
        GList* objects = nullptr;
        auto items = search(service.get(), call, SECRET_SEARCH_ALL, &error);
        if (error) return std::unexpected(call.failure(error));
        std::unique_ptr<SecretCollection, ObjectUnref> keyring;
        if (items) {
            objects = g_list_copy(items.get());
        } else {
            keyring.reset(secret_collection_for_alias_sync(service.get(), SECRET_COLLECTION_DEFAULT,
                                                           SECRET_COLLECTION_NONE, call.get(), &error));
            if (error) return std::unexpected(call.failure(error));
            if (!keyring) return std::unexpected(Error("secret service: there is no default keyring"));
            objects = g_list_append(nullptr, keyring.get());
        }
        GList* unlocked = nullptr;
        const gint count = secret_service_unlock_sync(service.get(), objects, call.get(), &unlocked, &error);
        g_list_free(objects);
        ItemList unlockedObjects(unlocked);
        if (error) return std::unexpected(call.failure(error));
        // The Secret Service reports a prompt that could not be shown as one
        // the user dismissed: the error cannot tell them apart.
        if (count == 0)
            return std::unexpected(Error("secret service: the keyring stayed locked (its unlock prompt was closed "
                                         "or could not be shown)"));
        return {};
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
    ItemList search(SecretService* service, const CallCancellation& call, int flags, GError** error) const {
        std::unique_ptr<GHashTable, HashTableUnref> attributes(secret_attributes_build(
            &genericSchema(), "service", service_.c_str(), "username", account_.c_str(), nullptr));
        return ItemList(secret_service_search_sync(service, &genericSchema(), attributes.get(),
                                                   static_cast<SecretSearchFlags>(flags), call.get(), error));
    }

    std::string service_;
    std::string account_;
};

}  // namespace

std::shared_ptr<CredentialEntry> systemCredentialEntry(std::string service, std::string account) {
    return std::make_shared<SecretServiceEntry>(std::move(service), std::move(account));
}

}  // namespace qv::platform
