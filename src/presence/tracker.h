#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/rfc3339.h"

namespace qv::presence {

// Passes in a row that a device must miss before it counts as gone: a phone
// that sleeps through one scan has not left.
inline constexpr int missesUntilGone = 3;

enum class ChangeKind { New, Gone, Back };

// "new", "gone", "back".
std::string_view changeName(ChangeKind kind);

// One device a pass found.
struct Sighting {
    std::string IP;
    std::string MAC;     // any form macKey reads; may be empty
    std::string Vendor;  // may be empty
};

// One change a pass noticed. IP and vendor are the device's latest known.
struct Change {
    ChangeKind Kind = ChangeKind::New;
    Timestamp Time;   // of the pass that noticed it
    std::string IP;
    std::string MAC;  // macKey form
    std::string Vendor;
    bool Randomized = false;  // a private (locally administered) MAC

    bool operator==(const Change&) const = default;
};

// What the tracker knows of one device, by MAC.
struct TrackedDevice {
    std::string IP;
    std::string Vendor;
    Timestamp LastSeen;
    int Missed = 0;     // complete passes in a row without it
    bool Gone = false;  // missed missesUntilGone passes and not seen since

    bool operator==(const TrackedDevice&) const = default;
};

// The presence of devices over repeated scans of one network, as
// quorvalan-scan --watch follows it. Devices are told apart by MAC;
// a sighting without a MAC counts only as the known device last seen at its
// IP (whose MAC read failed this time), never as a device of its own. Not
// thread-safe.
class Tracker {
public:
    // The changes since the last pass. The first pass sets the baseline and
    // returns nothing. A pass that did not sweep every address (stopped or cut
    // by its time limit) is not `complete`: it reports what it found but
    // counts no device as missed.
    std::vector<Change> pass(Timestamp time, const std::vector<Sighting>& seen, bool complete = true);

    bool baselineSet() const { return baselineSet_; }
    // Every device seen since the baseline, by MAC in macKey form.
    const std::map<std::string, TrackedDevice>& devices() const { return devices_; }

    // The state as a JSON text, to carry the watch across runs:
    // {"version":1,"baseline":true,"devices":{"<mac>":{"ip","vendor",
    // "last_seen","missed","gone"}}}.
    std::string toJson() const;
    // The state that toJson wrote. Anything else, down to one device with a
    // wrong value, is an error beginning "presence: ".
    static std::expected<Tracker, Error> fromJson(std::string_view text);

    bool operator==(const Tracker&) const = default;

private:
    bool baselineSet_ = false;
    std::map<std::string, TrackedDevice> devices_;
};

}  // namespace qv::presence
