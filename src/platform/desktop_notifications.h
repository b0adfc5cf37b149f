#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "base/error.h"

namespace qv::platform {

// One notification for the desktop's notification service. Texts are plain:
// the implementation escapes them where the service reads markup.
struct DesktopNotification {
    std::string summary;
    std::string body;
    // Where the notification came from: the application's name, its icon and
    // its desktop entry (the service may group and style by them).
    std::string appName;
    std::string appIcon;
    std::string desktopEntry;
    // A quiet notification for news that needs no attention.
    bool low = false;
};

// Shows notifications and hears which one the user clicked.
class DesktopNotifier {
public:
    // The service's id for a shown notification, or why it was not shown.
    using Shown = std::function<void(std::expected<std::uint32_t, Error>)>;

    virtual ~DesktopNotifier() = default;
    // Hands `notification` to the service without waiting for it; `shown`
    // runs later, on a thread of the notifier, with the outcome.
    virtual void notify(const DesktopNotification& notification, Shown shown) = 0;
};

// The user clicked the notification with this id (its default action).
using NotificationActivated = std::function<void(std::uint32_t id)>;

// The freedesktop notification service on the session bus. Nothing is
// connected until the first notify; a missing bus or service is that
// notification's error, never a wait on the calling thread. `activated` runs
// on the notifier's thread. Destroying the notifier ends its thread; no
// callback runs after that.
std::unique_ptr<DesktopNotifier> openSessionNotifier(NotificationActivated activated);

}  // namespace qv::platform
