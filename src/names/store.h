#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"

namespace qv::names {

// What a person called a device.
struct DeviceName {
    std::string Name;
    std::string Note;

    bool operator==(const DeviceName&) const = default;
};

// The file of the names: "device-names.json" in the folder of the
// preference file `preferencesFile`.
std::filesystem::path fileBeside(const std::filesystem::path& preferencesFile);

// Names that follow a device by its MAC, not its IP, kept in one JSON file:
// {"version":1,"devices":{"aa:bb:cc:dd:ee:ff":{"name":"…","note":"…"}}}.
// Not thread-safe: the interface thread owns it.
class Store {
public:
    // Receives one complete diagnostic line.
    using LogWriter = std::function<void(std::string_view line)>;

    // Reads `file` (absent means no names). A file that does not read whole
    // is moved aside to "<file>.damaged-<UTC time>" and the line saying so
    // goes to `log` (standard error unless given); the names that did read
    // are kept and written back at the next change. Only a file that cannot
    // be read or moved aside is an error, beginning "names: ".
    static std::expected<Store, Error> open(std::filesystem::path file, LogWriter log = {});

    // The name of `mac` in any form a MAC is written; null when it has none.
    const DeviceName* find(std::string_view mac) const;
    // Names `mac`; an empty name and note removes its name. Surrounding white
    // space is trimmed. The file is replaced atomically; on error (not a MAC,
    // or the write failed; beginning "names: ") nothing has changed.
    std::expected<void, Error> set(std::string_view mac, DeviceName name);
    // Every named device, by MAC (lower case, ":" between bytes).
    std::vector<std::pair<std::string, DeviceName>> all() const;

private:
    Store(std::filesystem::path file, std::map<std::string, DeviceName> names);

    std::filesystem::path file_;
    std::map<std::string, DeviceName> names_;
};

}  // namespace qv::names
