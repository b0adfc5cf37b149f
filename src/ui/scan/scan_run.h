#pragma once

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/context.h"
#include "discover/device.h"
#include "discover/scan.h"
#include "discover/subnet.h"

namespace qv::ui {

// Where a scan is; it only ever moves forward, so a step that a later one has
// overtaken (a refresh after the stop, a count after the summary) is ignored.
enum class ScanPhase {
    Detecting,    // reading the subnet and network name
    Discovering,  // devices arrive
    Finishing,    // every probe answered; names and hints still come in
    AdvancedPass,
    Discovered,   // the discovery summary is the status
    LookingUp,
    Stopping,
    Done,
};

// The state of one scan, shared by its task and the callbacks that discovery
// calls from many threads.
struct ScanRun {
    ScanRun(Context stopContext, Context scanContext, bool advancedScan, std::optional<discover::LocalSubnet> subnet)
        : stop(std::move(stopContext)), ctx(std::move(scanContext)), advanced(advancedScan), selected(std::move(subnet)) {}

    // Ends when the user stops the scan (or the window closes), whether or not
    // the scan's deadline has passed; `ctx` ends with it or at the deadline.
    const Context stop;
    const Context ctx;
    const bool advanced;
    const std::optional<discover::LocalSubnet> selected;

    // Set by the task before discovery starts; read-only afterwards.
    std::string subnetLabel;
    std::string networkName;
    std::string gatewayIP;  // the default route's next hop; empty when unknown

    std::atomic<bool> refreshQueued{false};
    // Held while a progress event is turned into a step of the bar, so that
    // steps are posted in the order of their size.
    std::mutex progressLock;
    std::atomic<int> lastPercent{-1};
    // How far the sweep got before its deadline: probes that end after it
    // are addresses it no longer tried.
    std::atomic<int> total{0};
    std::atomic<int> completed{0};

    // Written by the final event, which discovery sends after every other
    // call has returned; read by the task once discovery has returned.
    discover::Result finalResult;

    bool stoppedByUser() const { return stop.done(); }
    // False when the deadline cut the sweep short of its last address.
    bool sweptEveryAddress() const {
        const auto ended = ctx.err();
        return !(ended && ended->isDeadlineExceeded() && completed.load() < total.load());
    }

    ScanPhase phase() const { return phase_.load(); }
    // Moves to `next` when that is later than the phase now; true when it moved.
    bool enter(ScanPhase next) {
        ScanPhase now = phase_.load();
        while (now < next) {
            if (phase_.compare_exchange_weak(now, next)) return true;
        }
        return false;
    }
    // The running count is the status only while devices still arrive.
    bool showsRunningCount() const {
        const ScanPhase now = phase();
        return now == ScanPhase::Discovering || now == ScanPhase::AdvancedPass;
    }
    // A status posted before the stop no longer describes the scan.
    bool stopping() const { return phase() >= ScanPhase::Stopping; }

    // True for the first device with its IP; later ones are dropped.
    bool accept(const discover::Device& device) {
        const std::lock_guard guard(lock_);
        if (!seenIPs_.insert(device.IP).second) return false;
        allDevices_.push_back(device);
        return true;
    }

    // Queues an accepted device for the interface thread; true when the
    // queue was empty, so that one drain is posted for a burst.
    bool queueRow(const discover::Device& device) {
        const std::lock_guard guard(lock_);
        pendingRows_.push_back(device);
        return pendingRows_.size() == 1;
    }

    // At most `most` of the queued devices, oldest first.
    std::vector<discover::Device> takeRows(std::size_t most) {
        const std::lock_guard guard(lock_);
        const auto count = static_cast<std::ptrdiff_t>(std::min(most, pendingRows_.size()));
        std::vector<discover::Device> taken(pendingRows_.begin(), pendingRows_.begin() + count);
        pendingRows_.erase(pendingRows_.begin(), pendingRows_.begin() + count);
        return taken;
    }

    // Files a reported device's improved hint: a device still waiting to
    // become a row takes it at once, a row with the next refresh.
    void queueUpdate(const discover::Device& device) {
        const std::lock_guard guard(lock_);
        for (discover::Device& known : allDevices_) {
            if (known.IP == device.IP) known = device;
        }
        for (discover::Device& pending : pendingRows_) {
            if (pending.IP == device.IP) {
                pending = device;
                return;
            }
        }
        pendingUpdates_.push_back(device);
    }

    std::vector<discover::Device> takeUpdates() {
        const std::lock_guard guard(lock_);
        return std::exchange(pendingUpdates_, {});
    }

    std::vector<discover::Device> devices() const {
        const std::lock_guard guard(lock_);
        return allDevices_;
    }

private:
    std::atomic<ScanPhase> phase_{ScanPhase::Detecting};
    mutable std::mutex lock_;
    std::vector<discover::Device> allDevices_;
    std::vector<discover::Device> pendingRows_;
    std::vector<discover::Device> pendingUpdates_;
    std::unordered_set<std::string> seenIPs_;
};

}  // namespace qv::ui
