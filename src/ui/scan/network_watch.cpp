/*
 * Runs the periodic network watch: a single-shot timer drives tick, which starts the window's scan
 * through WatchHost unless a scan or a modal dialog is in the way, and scanEnded picks the next
 * tick from how that scan ended. Each counted pass goes to the presence tracker; its New changes
 * are told only once the saved scans' MACs for that network have been read, and changes found
 * before then are held. Notifications go through a notifier made on first use, whose callbacks
 * post back to the interface thread behind a QPointer, and a click maps the notification id back
 * to a MAC.
 */
#include "ui/scan/network_watch.h"

#include <QPointer>

#include <algorithm>
#include <utility>

#include "product/metadata.h"
#include "ui/widgets/utf8_text.h"
#include "ui/window/post.h"

namespace qv::ui {
namespace {

using namespace std::chrono;

// Notifications the watch remembers for their click; older ones open nothing.
constexpr std::size_t kRememberedNotifications = 200;

// How soon a tick held back by an open dialog looks again.
constexpr milliseconds kDialogRetry = 1s;

// Lets a test watch pass after pass without waiting minutes.
std::optional<seconds> intervalOverride() {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("QUORVALAN_SCANNER_WATCH_SECONDS", &ok);
    // A value that is not a number, or lies outside 1 to 3600 seconds, is ignored and the chosen
    // interval stays.
    if (!ok || value < 1 || value > 3600) return std::nullopt;
    return seconds(value);
}

platform::DesktopNotification notificationFor(const presence::Change& change) {
    platform::DesktopNotification n;
    n.appName = product::kAppName;
    n.appIcon = product::kAppID;
    n.desktopEntry = product::kAppID;
    // A phone that picked a new private address is no stranger: said so, quietly.
    if (change.Randomized) {
        n.summary = "New private address";
        n.body = "A device at " + change.IP + " joined with a new private address.";
        n.low = true;
        return n;
    }
    n.summary = "New device on your network";
    n.body = (change.Vendor.empty() ? std::string("Unknown vendor") : change.Vendor) + " at " + change.IP;
    return n;
}

}  // namespace

NetworkWatch::NetworkWatch(WatchHost host, NotifierFactory notifiers, QObject* parent)
    : QObject(parent), host_(std::move(host)), notifiers_(std::move(notifiers)) {
    // Single shot: every tick is started on purpose, by schedule or by the dialog retry, never by
    // a repeating timer.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
}

// Destroying the notifier ends its thread before anything it could call goes.
NetworkWatch::~NetworkWatch() = default;

void NetworkWatch::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    // A wait, a dialog hold or a scheduled time belongs to the old state and is cleared either
    // way.
    waiting_ = false;
    heldByDialog_ = false;
    timer_.stop();
    next_ = {};
    // Switching on ticks at once, which scans now or waits for the running scan.
    if (on_) tick();
    emit stateChanged();
}

void NetworkWatch::setInterval(seconds interval) {
    interval_ = interval;
    // Only a running timer is restarted, counting from now; a pending scan or wait picks up the
    // new interval when it ends.
    if (on_ && timer_.isActive()) schedule();
    emit stateChanged();
}

seconds NetworkWatch::interval() const { return intervalOverride().value_or(interval_); }

void NetworkWatch::tick() {
    if (!on_) return;
    if (host_.scanning()) {
        // No timer is set: scanEnded starts the watch's scan when the running one ends.
        waiting_ = true;
        next_ = {};
        emit stateChanged();
        return;
    }
    if (host_.modalOpen && host_.modalOpen()) {
        heldByDialog_ = true;
        next_ = {};
        // Looks again each second until the dialog closes.
        timer_.start(kDialogRetry);
        emit stateChanged();
        return;
    }
    startOwnScan();
}

void NetworkWatch::startOwnScan() {
    waiting_ = false;
    heldByDialog_ = false;
    next_ = {};
    ownScan_ = true;
    passStarted_ = steady_clock::now();
    host_.startScan();
    emit stateChanged();
}

void NetworkWatch::schedule(std::optional<steady_clock::time_point> from) {
    heldByDialog_ = false;
    // From the pass's start, so that a device that joins is told within one
    // interval however long the scan took.
    const milliseconds spent = from ? duration_cast<milliseconds>(steady_clock::now() - *from) : milliseconds(0);
    // Example: a 5-minute interval after a 70-second scan waits 230 s; a scan longer than the
    // interval gives 0, so the tick comes at once.
    const milliseconds wait = std::max(duration_cast<milliseconds>(interval()) - spent, milliseconds(0));
    timer_.start(wait);
    next_ = QDateTime::currentDateTime().addMSecs(wait.count());
}

void NetworkWatch::scanEnded(const std::optional<WatchPass>& pass) {
    // Cleared before the on check, so a later scan is never taken for the watch's own.
    const bool own = std::exchange(ownScan_, false);
    if (!on_) return;
    const auto started = own ? std::optional(passStarted_) : std::nullopt;
    // An advanced scan, like a failed one, counts as no pass.
    if (pass && !pass->advanced) {
        record(*pass);
        waiting_ = false;
        schedule(started);
    } else if (waiting_ && !own) {
        // The tick that waited for this scan, which did not count.
        return startOwnScan();
    } else if (own) {
        // A failed pass tries again an interval after it ended, not at once.
        schedule();
    }
    emit stateChanged();
}

QString NetworkWatch::stateText() const {
    if (!on_) return QStringLiteral("Off");
    if (ownScan_) return QStringLiteral("On \u00B7 scanning now");
    if (waiting_) return QStringLiteral("On \u00B7 waiting for the running scan");
    if (heldByDialog_) return QStringLiteral("On \u00B7 waiting for the open dialog");
    if (!next_.isValid()) return QStringLiteral("On");
    // Seconds are shown only for intervals shorter than a minute.
    const QString format = interval() < minutes(1) ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm");
    return QStringLiteral("On \u00B7 next scan at %1").arg(next_.time().toString(format));
}

const presence::Tracker* NetworkWatch::trackerOf(const presence::NetworkIdentity& network) const {
    // Null until a pass on this network has set the tracker's baseline, or when another network is
    // asked about.
    if (!on_ || !network_ || !tracker_.baselineSet() || !presence::sameNetwork(*network_, network)) return nullptr;
    return &tracker_;
}

void NetworkWatch::record(const WatchPass& pass) {
    // What was seen on another network says nothing about this one.
    if (!network_ || !presence::sameNetwork(*network_, pass.network)) {
        // A fresh tracker and a new read of the saved scans for each change of network.
        tracker_ = presence::Tracker();
        network_ = pass.network;
        readKnown(pass.network);
    }
    const auto now = time_point_cast<nanoseconds>(system_clock::now());
    for (const presence::Change& change : tracker_.pass(now, pass.seen, pass.complete)) {
        if (change.Kind != presence::ChangeKind::New) continue;
        // Until the saved scans have answered, a new device is held rather than told, so one they
        // have seen is not announced.
        if (knownRead_) tellIfNew(change);
        else held_.push_back(change);
    }
}

void NetworkWatch::readKnown(const presence::NetworkIdentity& network) {
    known_.clear();
    held_.clear();
    // Each read gets a number; an answer carrying an older number belongs to an earlier network
    // and is dropped.
    const std::uint64_t asked = ++knownAsked_;
    // With no knownDevices function there is nothing to wait for, and changes are told at once.
    knownRead_ = !host_.knownDevices;
    if (knownRead_) return;
    host_.knownDevices(network, [watch = QPointer<NetworkWatch>(this), asked](std::set<std::string> known) {
        if (!watch || asked != watch->knownAsked_) return;
        watch->known_ = std::move(known);
        watch->knownRead_ = true;
        // Held changes are taken even when the watch is off, so they are never told later.
        const std::vector<presence::Change> held = std::exchange(watch->held_, {});
        // Switched off meanwhile: the person no longer wants to hear.
        if (!watch->on_) return;
        for (const presence::Change& change : held) watch->tellIfNew(change);
    });
}

void NetworkWatch::tellIfNew(const presence::Change& change) {
    if (known_.contains(change.MAC)) return;
    if (host_.named && host_.named(change.MAC)) return;
    notifyNew(change);
}

void NetworkWatch::notifyNew(const presence::Change& change) {
    const QPointer<NetworkWatch> watch(this);
    // Made on first use and then kept; when the factory gives none, nothing is shown and the
    // factory is asked again on the next change.
    if (!notifier_ && notifiers_) {
        notifier_ = notifiers_([watch](std::uint32_t id) {
            postToUi([watch, id] {
                if (watch) watch->activated(id);
            });
        });
    }
    if (!notifier_) return;
    notifier_->notify(notificationFor(change), [watch, mac = change.MAC](std::expected<std::uint32_t, Error> shown) {
        postToUi([watch, mac, shown = std::move(shown)] {
            if (!watch) return;
            if (shown) {
                // At 200 entries the one with the smallest id is erased before the new one is
                // stored.
                if (watch->shown_.size() >= kRememberedNotifications) watch->shown_.erase(watch->shown_.begin());
                watch->shown_[*shown] = mac;
                return;
            }
            // Once: every later pass would say the same.
            if (std::exchange(watch->toldUnavailable_, true)) return;
            // The cause, when there is one, gives the more specific message.
            const Error& why = shown.error().cause() ? *shown.error().cause() : shown.error();
            watch->host_.statusNote(
                QStringLiteral("Desktop notifications are not available: %1").arg(utf8Text(why.message())));
        });
    });
}

void NetworkWatch::activated(std::uint32_t id) {
    // A click on an id that was never stored, or was erased, opens nothing.
    const auto found = shown_.find(id);
    if (found != shown_.end()) host_.showDevice(found->second);
}

}  // namespace qv::ui
