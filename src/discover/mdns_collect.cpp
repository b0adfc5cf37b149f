#include "discover/mdns_collect.h"

#include <algorithm>

#include "base/text.h"

namespace qv::discover {

namespace {

std::string joined(const std::vector<std::string>& strings) {
    std::string out;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (i > 0) out += '|';
        out += strings[i];
    }
    return out;
}

}  // namespace

MDNSCollector::MDNSCollector(std::span<const std::string_view> serviceTypes) {
    for (const auto type : serviceTypes) {
        types_.emplace_back(type);
        typeKeys_.push_back(lowerASCII(type) + ".local");
    }
}

const Ipv4* MDNSCollector::ipv4Of(const Instance& instance) const {
    const auto host = hostOf_.find(lowerASCII(instance.name));
    if (host == hostOf_.end()) return nullptr;
    const auto address = addressOf_.find(host->second);
    return address == addressOf_.end() ? nullptr : &address->second;
}

void MDNSCollector::add(std::span<const MDNSRecord> records) {
    for (const auto& r : records) {
        const auto key = lowerASCII(r.name);
        switch (r.type) {
            case MDNSRecord::Type::PTR: {
                const auto type = std::find(typeKeys_.begin(), typeKeys_.end(), key);
                if (type == typeKeys_.end()) break;
                const auto index = static_cast<std::size_t>(type - typeKeys_.begin());
                if (seen_.emplace(index, lowerASCII(r.target)).second) pending_.push_back({index, r.target});
                break;
            }
            // The first record of a name holds; later ones do not move a hint.
            case MDNSRecord::Type::SRV: hostOf_.try_emplace(key, lowerASCII(r.target)); break;
            case MDNSRecord::Type::TXT: stringsOf_.try_emplace(key, r.strings); break;
            case MDNSRecord::Type::A: addressOf_.try_emplace(key, r.address); break;
        }
    }
    std::vector<Instance> waiting;
    for (auto& instance : pending_) {
        const Ipv4* address = ipv4Of(instance);
        const auto strings = stringsOf_.find(lowerASCII(instance.name));
        if (address == nullptr || strings == stringsOf_.end()) {
            waiting.push_back(std::move(instance));
        } else {
            hints_.push_back({address->toString(), types_[instance.type], instance.name, joined(strings->second)});
        }
    }
    pending_ = std::move(waiting);
}

std::vector<MDNSHint> MDNSCollector::finish() && {
    for (const auto& instance : pending_) {
        if (const Ipv4* address = ipv4Of(instance)) {
            hints_.push_back({address->toString(), types_[instance.type], instance.name, {}});
        }
    }
    return std::move(hints_);
}

}  // namespace qv::discover
