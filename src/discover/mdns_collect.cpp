/*
 * Collects mDNS records from browse responses into lookup tables keyed by sender plus lower-case
 * name. It emits a hint once an instance named by a PTR has both TXT strings and an A address,
 * which it reaches through its SRV host. add fills the tables and completes only the instances its
 * records touched. finish, called once at the end, adds instances that have an address but no TXT
 * strings. keep bounds how many records are stored.
 */
#include "discover/mdns_collect.h"

#include <algorithm>

#include "base/text.h"

namespace qv::discover {

namespace {

// Joins TXT strings with '|', so {"a=1","b=2"} gives "a=1|b=2"; an empty list gives an empty
// string.
std::string joined(const std::vector<std::string>& strings) {
    std::string out;
    for (std::size_t i = 0; i < strings.size(); ++i) {
        if (i > 0) out += '|';
        out += strings[i];
    }
    return out;
}

// A name as heard from one sender: the same name from another sender is
// another device's.
std::string keyOf(Ipv4 sender, std::string_view name) {
    // The sender's bytes come first, so the same name heard from two senders gives two different
    // keys and their records never join.
    const auto bytes = sender.bytes();
    std::string key(bytes.begin(), bytes.end());
    key += lowerASCII(name);
    return key;
}

// The strings while they fit in kMDNSTXTBytes.
std::vector<std::string> boundedStrings(const std::vector<std::string>& strings) {
    std::vector<std::string> kept;
    std::size_t bytes = 0;
    for (const auto& s : strings) {
        // Each string counts one extra byte for its length prefix. With 2048 as the bound, strings
        // of 1000, 1000 and 100 bytes reach 1001, 2002 and 2103, so only the first two are kept.
        // Nothing after the first overflow is kept.
        bytes += s.size() + 1;
        if (bytes > kMDNSTXTBytes) break;
        kept.push_back(s);
    }
    return kept;
}

}  // namespace

MDNSCollector::MDNSCollector(std::span<const std::string_view> serviceTypes) {
    for (const auto type : serviceTypes) {
        types_.emplace_back(type);
        // typeKeys_[i] belongs to types_[i]; add finds a type's index by matching a PTR owner
        // against these keys.
        typeKeys_.push_back(lowerASCII(type) + ".local");
    }
}

bool MDNSCollector::keep(Ipv4 sender) {
    auto& ofSender = keptBySender_[sender.value];
    // A record is refused once its sender has 512 kept or 8192 are kept in all. Callers check for
    // duplicates first, so a repeated record uses up no count.
    if (ofSender >= kMDNSRecordsPerSender || kept_ >= kMDNSRecordsKept) return false;
    ++ofSender;
    ++kept_;
    return true;
}

void MDNSCollector::touchNamed(const std::string& key, std::vector<std::size_t>& touched) const {
    if (const auto named = instancesNamed_.find(key); named != instancesNamed_.end()) {
        // An SRV or TXT record may come before its PTR. Then nothing is named yet and nothing is
        // touched, and the later PTR touches the new instance itself.
        touched.insert(touched.end(), named->second.begin(), named->second.end());
    }
}

const Ipv4* MDNSCollector::ipv4Of(const Instance& instance) const {
    const auto host = hostOf_.find(instance.key);
    // The instance key gives the SRV's host key, which gives the A record's address; the result is
    // null while either is missing.
    if (host == hostOf_.end()) return nullptr;
    const auto address = addressOf_.find(host->second);
    return address == addressOf_.end() ? nullptr : &address->second;
}

void MDNSCollector::complete(Instance& instance) {
    // done keeps an instance from giving a second hint when one response touches it more than
    // once.
    if (instance.done) return;
    const Ipv4* address = ipv4Of(instance);
    const auto strings = stringsOf_.find(instance.key);
    if (address == nullptr || strings == stringsOf_.end()) return;
    hints_.push_back({address->toString(), types_[instance.type], instance.name, joined(strings->second)});
    instance.done = true;
}

void MDNSCollector::add(std::span<const MDNSRecord> records, Ipv4 sender) {
    // Only the instances that this response's records touch can complete.
    std::vector<std::size_t> touched;
    // Past 256 records, the rest of a response is ignored.
    for (const auto& r : records.first(std::min(records.size(), kMDNSRecordsPerResponse))) {
        const auto key = keyOf(sender, r.name);
        switch (r.type) {
            case MDNSRecord::Type::PTR: {
                const auto type = std::find(typeKeys_.begin(), typeKeys_.end(), lowerASCII(r.name));
                if (type == typeKeys_.end()) break;
                const auto index = static_cast<std::size_t>(type - typeKeys_.begin());
                auto instanceKey = keyOf(sender, r.target);
                // An instance key seen under several browsed types gives one instance per type,
                // all listed under that key in instancesNamed_.
                if (seen_.contains({index, instanceKey}) || !keep(sender)) break;
                seen_.emplace(index, instanceKey);
                instancesNamed_[instanceKey].push_back(instances_.size());
                touched.push_back(instances_.size());
                instances_.push_back({index, r.target, std::move(instanceKey)});
                break;
            }
            case MDNSRecord::Type::SRV: {
                // The first SRV of a name holds; namesOnHost_ lets a later A record find every
                // instance on that host.
                if (hostOf_.contains(key) || !keep(sender)) break;
                const auto host = keyOf(sender, r.target);
                hostOf_.emplace(key, host);
                namesOnHost_[host].push_back(key);
                touchNamed(key, touched);
                break;
            }
            case MDNSRecord::Type::TXT:
                if (stringsOf_.contains(key) || !keep(sender)) break;
                stringsOf_.emplace(key, boundedStrings(r.strings));
                touchNamed(key, touched);
                break;
            case MDNSRecord::Type::A:
                // Another address in an answer would give another device this
                // sender's hint.
                if (r.address != sender || addressOf_.contains(key) || !keep(sender)) break;
                addressOf_.emplace(key, r.address);
                if (const auto names = namesOnHost_.find(key); names != namesOnHost_.end()) {
                    for (const auto& name : names->second) touchNamed(name, touched);
                }
                break;
        }
    }
    // In the order the instances were named, as the hints' order promises.
    std::ranges::sort(touched);
    for (const auto i : touched) complete(instances_[i]);
}

std::vector<MDNSHint> MDNSCollector::finish() && {
    for (const auto& instance : instances_) {
        if (instance.done) continue;
        // An instance with an address but no TXT gets an empty Info, placed after all the
        // completed hints.
        if (const Ipv4* address = ipv4Of(instance)) {
            hints_.push_back({address->toString(), types_[instance.type], instance.name, {}});
        }
    }
    return std::move(hints_);
}

}  // namespace qv::discover
