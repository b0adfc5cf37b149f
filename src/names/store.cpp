/*
 * Keeps the device names in memory, keyed by the macKey form of each MAC, and mirrors every change
 * to one JSON file. open reads the file once through decodeNames. When any part fails to read, it
 * moves the file aside and keeps the names that did read. set builds a changed copy, writes it
 * atomically, and only then swaps it in, so a failed write leaves memory as it was. Lookups also
 * go through macKey, so any spelling of a MAC finds the same entry.
 */
#include "names/store.h"

#include <fmt/core.h>

#include "base/quote.h"
#include "base/text.h"
#include "names/codec.h"
#include "platform/atomic_file.h"
#include "platform/damaged_file.h"
#include "platform/standard_streams.h"
#include "presence/mac_key.h"

namespace qv::names {

std::filesystem::path fileBeside(const std::filesystem::path& preferencesFile) {
    return preferencesFile.parent_path() / "device-names.json";
}

Store::Store(std::filesystem::path file, std::map<std::string, DeviceName> names)
    : file_(std::move(file)), names_(std::move(names)) {}

std::expected<Store, Error> Store::open(std::filesystem::path file, LogWriter log) {
    // Leftovers of writes that were killed are harmless; failing to remove
    // them does not keep the names from opening.
    (void)platform::removeInterruptedWrites(file);
    auto content = platform::readFileIfExists(file);
    if (!content) return std::unexpected(Error::wrap("names: cannot read the device names", content.error()));
    // A missing file opens an empty store rather than failing.
    if (!*content) return Store(std::move(file), {});
    auto decoded = decodeNames(**content);
    // The damaged file is moved aside before the store is returned. The next set then writes only
    // the names that read, while the unreadable text stays on disk.
    if (!decoded.whole) {
        auto aside = platform::moveDamagedFileAside(file);
        if (!aside) return std::unexpected(Error::wrap("names: cannot keep the damaged device names aside", aside.error()));
        const std::string line = fmt::format(
            "names: the device names file did not read whole; it was kept as {} and {} name{} that read are kept\n",
            aside->string(), decoded.names.size(), decoded.names.size() == 1 ? "" : "s");
        if (log) log(line);
        else platform::writeStandardError(line);
    }
    return Store(std::move(file), std::move(decoded.names));
}

const DeviceName* Store::find(std::string_view mac) const {
    const auto found = names_.find(presence::macKey(mac));
    return found == names_.end() ? nullptr : &found->second;
}

std::expected<void, Error> Store::set(std::string_view mac, DeviceName name) {
    const std::string key = presence::macKey(mac);
    // macKey gives an empty key for text that is not a MAC.
    if (key.empty())
        return std::unexpected(Error(fmt::format("names: {} is not a MAC address", quote(mac))));
    name.Name = std::string(trimSpace(name.Name));
    name.Note = std::string(trimSpace(name.Note));
    // Changes go to a copy, so names_ stays as it was if the file write fails.
    auto next = names_;
    if (name.Name.empty() && name.Note.empty()) next.erase(key);
    else next[key] = std::move(name);
    // Setting the same name again, or clearing a name that is absent, writes nothing.
    if (next == names_) return {};
    if (auto written = platform::replaceFileAtomically(file_, encodeNames(next)); !written)
        return std::unexpected(Error::wrap("names: the name was not saved", written.error()));
    names_ = std::move(next);
    return {};
}

std::vector<std::pair<std::string, DeviceName>> Store::all() const { return {names_.begin(), names_.end()}; }

}  // namespace qv::names
