// The freedesktop notification service through GDBus, on a thread with its
// own GLib main context so that it never waits on, or depends on, the
// caller's event loop. GLib stays in this file: its headers clash with Qt's
// keywords.
#include <gio/gio.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/desktop_notifications.h"

namespace qv::platform {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr int kCallTimeoutMs = 5000;

Error notificationError(GError* error) {
    if (error && g_dbus_error_is_remote_error(error)) g_dbus_error_strip_remote_error(error);
    // Wrapped, so that the window can show the bus's own words without our prefix.
    return Error::wrap("notifications", Error(error ? error->message : "unknown failure"));
}

class SessionNotifier final : public DesktopNotifier {
public:
    explicit SessionNotifier(NotificationActivated activated)
        : activated_(std::move(activated)),
          context_(g_main_context_new()),
          loop_(g_main_loop_new(context_, FALSE)),
          cancel_(g_cancellable_new()),
          thread_([this] { run(); }) {}

    ~SessionNotifier() override {
        // Cancelling first also ends a connection attempt the thread waits in.
        g_cancellable_cancel(cancel_);
        invoke([this] {
            closing_ = true;
            quitWhenIdle();
        });
        thread_.join();
        g_object_unref(cancel_);
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    SessionNotifier(const SessionNotifier&) = delete;
    SessionNotifier& operator=(const SessionNotifier&) = delete;

    void notify(const DesktopNotification& notification, Shown shown) override {
        invoke([this, notification, shown = std::move(shown)]() mutable {
            if (closing_) return;
            if (auto connected = connect(); !connected) return shown(std::unexpected(connected.error()));
            call(notification, std::move(shown));
        });
    }

private:
    struct Call {
        SessionNotifier* self;
        Shown shown;
    };

    void run() {
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        if (bus_) {
            for (guint subscription : subscriptions_) g_dbus_connection_signal_unsubscribe(bus_, subscription);
            g_object_unref(bus_);
        }
        // Unsubscribing leaves its clean-up to this context.
        while (g_main_context_iteration(context_, FALSE)) {
        }
        g_main_context_pop_thread_default(context_);
    }

    // Runs `work` on the notifier's thread.
    void invoke(std::function<void()> work) {
        g_main_context_invoke_full(
            context_, G_PRIORITY_DEFAULT,
            [](gpointer data) {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            new std::function<void()>(std::move(work)),
            [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    void quitWhenIdle() {
        if (closing_ && pending_ == 0) g_main_loop_quit(loop_);
    }

    // The session bus, its signals and whether the service reads markup;
    // tried again at the next notification after a failure.
    std::expected<void, Error> connect() {
        if (bus_) return {};
        GError* error = nullptr;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, cancel_, &error);
        if (!bus) {
            Error failure = notificationError(error);
            g_clear_error(&error);
            return std::unexpected(failure);
        }
        bus_ = bus;
        // Only the service's own signals: another program on the bus must not
        // be able to click for the user.
        for (const char* member : {"ActionInvoked", "NotificationClosed"}) {
            subscriptions_.push_back(g_dbus_connection_signal_subscribe(
                bus_, kService, kService, member, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, &SessionNotifier::onSignal,
                this, nullptr));
        }
        readCapabilities();
        return {};
    }

    void readCapabilities() {
        GVariant* reply = g_dbus_connection_call_sync(bus_, kService, kPath, kService, "GetCapabilities", nullptr,
                                                      G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
                                                      cancel_, nullptr);
        if (!reply) return;  // Notify reports a missing service itself.
        GVariantIter* capabilities = nullptr;
        g_variant_get(reply, "(as)", &capabilities);
        const gchar* capability = nullptr;
        while (g_variant_iter_loop(capabilities, "&s", &capability)) {
            if (std::string_view(capability) == "body-markup") bodyMarkup_ = true;
        }
        g_variant_iter_free(capabilities);
        g_variant_unref(reply);
    }

    // The body as the service shows it: a vendor such as "AT&T" must not
    // read as markup.
    std::string bodyText(const std::string& body) const {
        if (!bodyMarkup_) return body;
        gchar* escaped = g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size()));
        std::string text(escaped);
        g_free(escaped);
        return text;
    }

    void call(const DesktopNotification& n, Shown shown) {
        GVariantBuilder actions;
        g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
        // "default" is the click on the notification itself.
        g_variant_builder_add(&actions, "s", "default");
        g_variant_builder_add(&actions, "s", "Show");
        GVariantBuilder hints;
        g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
        g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(n.low ? 0 : 1));
        if (!n.desktopEntry.empty()) {
            g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(n.desktopEntry.c_str()));
        }
        const std::string body = bodyText(n.body);
        GVariant* parameters = g_variant_new("(susssasa{sv}i)", n.appName.c_str(), 0u, n.appIcon.c_str(),
                                             n.summary.c_str(), body.c_str(), &actions, &hints, -1);
        ++pending_;
        g_dbus_connection_call(bus_, kService, kPath, kService, "Notify", parameters, G_VARIANT_TYPE("(u)"),
                               G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, cancel_, &SessionNotifier::onNotified,
                               new Call{this, std::move(shown)});
    }

    static void onNotified(GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Call> call(static_cast<Call*>(data));
        SessionNotifier& self = *call->self;
        GError* error = nullptr;
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
        if (reply) {
            guint32 id = 0;
            g_variant_get(reply, "(u)", &id);
            g_variant_unref(reply);
            self.ours_.insert(id);
            if (!self.closing_) call->shown(id);
        } else {
            Error failure = notificationError(error);
            g_clear_error(&error);
            if (!self.closing_) call->shown(std::unexpected(failure));
        }
        --self.pending_;
        self.quitWhenIdle();
    }

    static void onSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member,
                         GVariant* parameters, gpointer data) {
        auto& self = *static_cast<SessionNotifier*>(data);
        guint32 id = 0;
        if (std::string_view(member) == "NotificationClosed") {
            if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) return;
            guint32 reason = 0;
            g_variant_get(parameters, "(uu)", &id, &reason);
            self.ours_.erase(id);
            return;
        }
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) return;
        const gchar* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        // Services may broadcast other applications' clicks too.
        if (std::string_view(action) != "default" || !self.ours_.contains(id) || self.closing_) return;
        if (self.activated_) self.activated_(id);
    }

    const NotificationActivated activated_;
    GMainContext* const context_;
    GMainLoop* const loop_;
    GCancellable* const cancel_;
    // Touched only on the notifier's thread.
    GDBusConnection* bus_ = nullptr;
    std::vector<guint> subscriptions_;
    std::set<guint32> ours_;
    bool bodyMarkup_ = false;
    bool closing_ = false;
    int pending_ = 0;
    // Last: it starts running once everything above exists.
    std::thread thread_;
};

}  // namespace

std::unique_ptr<DesktopNotifier> openSessionNotifier(NotificationActivated activated) {
    return std::make_unique<SessionNotifier>(std::move(activated));
}

}  // namespace qv::platform
