#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/ipv4.h"
#include "ui/scan/scan_source.h"

namespace qv::ui::testing {

// A scan source that plays a planned scan: "This device", then the devices
// from several threads at once with a count event each, the updates of
// improved hints, then the final event. It can hold at three points until the
// test releases it or the scan's context ends, so a test sees the window
// mid-scan.
class ScriptedScan {
public:
    struct Plan {
        std::vector<discover::Device> devices;
        std::vector<discover::Device> arpDevices;  // the advanced pass's finds
        std::vector<discover::Device> updates;     // improved hints, after every device
        int threads = 4;
        int total = 254;
        std::optional<Error> scanError;
        std::optional<Error> arpError;
        std::optional<std::size_t> arpProbed;  // a pass cut short: probed of 254
        std::chrono::nanoseconds duration = std::chrono::milliseconds(4300);
        bool holdStart = false;      // before the first device
        bool holdDiscovery = false;  // after the devices, before the final event
        // Found after that hold, as probes in flight answer while a stop winds
        // discovery down.
        std::vector<discover::Device> lateDevices;
        std::chrono::milliseconds windDown{0};  // after the late devices
        bool holdArp = false;        // after the pass's devices
    };

    explicit ScriptedScan(Plan plan) : state_(std::make_shared<State>(std::move(plan))) {}

    static discover::LocalSubnet subnet() {
        discover::LocalSubnet s;
        s.Interface = "lan0";
        s.LocalIP = *Ipv4::parse("10.77.0.10");
        s.LocalMAC = {0x02, 0x71, 0x76, 0x00, 0x00, 0x0a};
        s.CIDR = {s.LocalIP, 24};
        return s;
    }

    ScanSource source() const {
        auto state = state_;
        return {
            .detectLocalSubnet = [] { return subnet(); },
            .detectAllLocalSubnets = [state] {
                std::lock_guard guard(state->lock);
                return state->interfaces;
            },
            .detectSSID = [](std::string_view) { return std::string("Lab Wi-Fi"); },
            .defaultGateway = {},
            .scanStream = [state](const Context& ctx, const discover::ProgressCallback& on,
                                  const std::vector<discover::ScanOption>&) { return state->scan(ctx, on); },
            .streamElevated = [state](const Context& ctx, std::string_view, std::string_view,
                                      const rawscan::ResultCallback& on, std::chrono::steady_clock::time_point start) {
                {
                    std::lock_guard guard(state->lock);
                    state->passScanStart = start;
                }
                return state->arp(ctx, on);
            },
            .watchInterfaces = [state](std::function<void()> changed) -> std::shared_ptr<void> {
                std::lock_guard guard(state->lock);
                state->interfacesChanged = std::move(changed);
                return state;
            },
        };
    }

    // The interfaces the system now has; the window hears of the change as
    // from the system.
    void setInterfaces(std::vector<discover::LocalSubnet> interfaces) {
        std::function<void()> changed;
        {
            std::lock_guard guard(state_->lock);
            state_->interfaces = std::move(interfaces);
            changed = state_->interfacesChanged;
        }
        if (changed) changed();
    }

    // What the scans that start from now on find.
    void setDevices(std::vector<discover::Device> devices) {
        std::lock_guard guard(state_->lock);
        state_->plan.devices = std::move(devices);
    }

    // Lets a held scan go on.
    void release() {
        std::lock_guard guard(state_->lock);
        state_->released = true;
        state_->changed.notify_all();
    }

    // True once the scan is waiting at a hold point.
    bool holding() const {
        std::lock_guard guard(state_->lock);
        return state_->holding;
    }

    // When the last scan's discovery was called, and the scan start its
    // advanced pass was given.
    std::optional<std::chrono::steady_clock::time_point> scanCalledAt() const {
        std::lock_guard guard(state_->lock);
        return state_->scanCalledAt;
    }
    std::optional<std::chrono::steady_clock::time_point> passScanStart() const {
        std::lock_guard guard(state_->lock);
        return state_->passScanStart;
    }

    // The contexts the scans ran under, for checking cancellation.
    std::optional<Context> lastContext() const {
        std::lock_guard guard(state_->lock);
        return state_->ctx;
    }

private:
    struct State {
        explicit State(Plan p) : plan(std::move(p)) {}
        Plan plan;
        mutable std::mutex lock;
        std::condition_variable changed;
        std::vector<discover::LocalSubnet> interfaces{subnet()};
        std::function<void()> interfacesChanged;
        bool released = false;
        bool holding = false;
        std::optional<Context> ctx;
        std::optional<std::chrono::steady_clock::time_point> scanCalledAt, passScanStart;

        void hold(const Context& scan) {
            std::unique_lock guard(lock);
            holding = true;
            while (!released && !scan.done()) changed.wait_for(guard, std::chrono::milliseconds(5));
            holding = false;
            released = false;
        }

        std::expected<void, Error> scan(const Context& scanCtx, const discover::ProgressCallback& on) {
            {
                std::lock_guard guard(lock);
                ctx = scanCtx;
                scanCalledAt = std::chrono::steady_clock::now();
            }
            if (plan.scanError) return std::unexpected(*plan.scanError);
            if (plan.holdStart) hold(scanCtx);
            discover::Result result{.Subnet = subnet(), .Devices = {}, .StartedAt = {}, .Duration = plan.duration};
            std::atomic<int> completed{0};
            std::vector<std::thread> threads;
            for (int t = 0; t < plan.threads; ++t) {
                threads.emplace_back([&, t] {
                    for (std::size_t i = static_cast<std::size_t>(t); i < plan.devices.size();
                         i += static_cast<std::size_t>(plan.threads)) {
                        on({.Device = plan.devices[i], .Done = false, .Result = {}, .Total = plan.total,
                            .Completed = ++completed});
                    }
                });
            }
            for (auto& thread : threads) thread.join();
            for (const discover::Device& update : plan.updates) {
                on({.Device = update, .Update = true, .Done = false, .Result = {}, .Total = plan.total,
                    .Completed = plan.total});
            }
            if (plan.holdDiscovery) hold(scanCtx);
            for (const discover::Device& late : plan.lateDevices) {
                on({.Device = late, .Done = false, .Result = {}, .Total = plan.total, .Completed = ++completed});
            }
            std::this_thread::sleep_for(plan.windDown);
            result.Devices = plan.devices;
            on({.Device = {}, .Done = true, .Result = result, .Total = plan.total, .Completed = plan.total});
            return {};
        }

        std::expected<rawscan::Coverage, Error> arp(const Context& pass, const rawscan::ResultCallback& on) {
            for (const discover::Device& device : plan.arpDevices) {
                on({*Ipv4::parse(device.IP), parseMAC(device.MAC)});
            }
            if (plan.holdArp) hold(pass);
            if (plan.arpError) return std::unexpected(*plan.arpError);
            return rawscan::Coverage{plan.arpProbed.value_or(254), 254};
        }

        static platform::HardwareAddress parseMAC(const std::string& text) {
            platform::HardwareAddress mac{};
            for (std::size_t i = 0; i < mac.size(); ++i) {
                mac[i] = static_cast<std::uint8_t>(std::stoi(text.substr(i * 3, 2), nullptr, 16));
            }
            return mac;
        }
    };

    std::shared_ptr<State> state_;
};

}  // namespace qv::ui::testing
