/*
 * Keeps the preferences as one JSON object in memory, loaded by Open and replaced only after a
 * whole new object has been written to the file. Each change copies the current values under lock_
 * through snapshot, edits the copy, and passes it to commit, all while holding writeLock_. Writers
 * therefore take turns across the disk write, while readers wait on lock_ only for that copy or
 * the final swap. A write that fails leaves the values in memory as they were. Later and
 * WaitForWrites hand off to the WriteQueue, whose jobs call these same setters.
 */
#include "settings/preferences.h"

#include <chrono>

#include <nlohmann/json.hpp>

#include "base/json_text.h"
#include "platform/atomic_file.h"
#include "platform/config_dir.h"
#include "platform/damaged_file.h"

namespace qv::settings {

struct Preferences::Values {
    nlohmann::json object = nlohmann::json::object();
};

std::expected<std::shared_ptr<Preferences>, Error> Preferences::Open(std::filesystem::path file,
                                                                    WriteQueue::LogWriter log) {
    // Leftovers of writes that were killed: harmless, so one that cannot be
    // removed does not keep the store from opening.
    (void)platform::removeInterruptedWrites(file);
    // A read failure ends Open with an error; an empty answer means there is no file, and the
    // store starts with an empty object.
    auto content = platform::readFileIfExists(file);
    if (!content) return std::unexpected(Error::wrap("settings: cannot read the preferences", content.error()));
    auto values = std::make_unique<Values>();
    if (*content) {
        // With exceptions off, bad JSON parses to a discarded value, which is not an object. So
        // broken syntax and valid non-object JSON, such as an array, both take the damaged-file
        // path.
        auto parsed = nlohmann::json::parse(**content, nullptr, false);
        if (parsed.is_object()) {
            values->object = std::move(parsed);
        } else if (auto moved = platform::moveDamagedFileAside(file); !moved) {
            // Kept, not overwritten: what it held stays for a person to recover.
            return std::unexpected(Error::wrap("settings: the preference file is damaged", moved.error()));
        }
    }
    // The constructor is private, so Open builds the object with new here instead of make_shared.
    return std::shared_ptr<Preferences>(new Preferences(std::move(file), std::move(values), std::move(log)));
}

std::expected<std::filesystem::path, Error> Preferences::DefaultFile(std::string_view appID) {
    auto folder = platform::userConfigDir();
    if (!folder) return std::unexpected(Error::wrap("settings", folder.error()));
    // For appID "x", the path is the user's config folder, then x/preferences.json.
    return *folder / appID / "preferences.json";
}

Preferences::Preferences(std::filesystem::path file, std::unique_ptr<Values> values, WriteQueue::LogWriter log)
    : file_(std::move(file)), values_(std::move(values)), writes_(std::move(log)) {}

Preferences::~Preferences() = default;

const std::filesystem::path& Preferences::File() const { return file_; }

std::string Preferences::Text(std::string_view key) const {
    std::lock_guard guard(lock_);
    const auto found = values_->object.find(key);
    // A key that holds a flag or a number reads as empty text, the same as an absent key.
    return found != values_->object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool Preferences::Flag(std::string_view key, bool fallback) const {
    std::lock_guard guard(lock_);
    const auto found = values_->object.find(key);
    return found != values_->object.end() && found->is_boolean() ? found->get<bool>() : fallback;
}

double Preferences::Float(std::string_view key) const {
    std::lock_guard guard(lock_);
    const auto found = values_->object.find(key);
    // is_number also accepts integers, so a stored 3 reads as 3.0.
    return found != values_->object.end() && found->is_number() ? found->get<double>() : 0;
}

bool Preferences::Has(std::string_view key) const {
    std::lock_guard guard(lock_);
    return values_->object.contains(key);
}

std::optional<std::string> Preferences::OtherTypeJSON(std::string_view key) const {
    std::lock_guard guard(lock_);
    const auto found = values_->object.find(key);
    if (found == values_->object.end() || found->is_string()) return std::nullopt;
    return jsonText(*found);
}

std::expected<void, Error> Preferences::SetText(std::string_view key, std::string_view value) {
    // Going through UpdateText means that setting the text already stored skips the disk write.
    return UpdateText(key, [&](std::string_view) { return std::string(value); });
}

// Unlike SetText, this writes the file even when the flag is unchanged.
std::expected<void, Error> Preferences::SetFlag(std::string_view key, bool value) { return setValue(key, value); }

std::expected<void, Error> Preferences::SetFloat(std::string_view key, double value) { return setValue(key, value); }

// Writers are serialised by writeLock_ and write the file outside lock_, so a
// reader (the interface thread) never waits for the disk.
Preferences::Values Preferences::snapshot() const {
    std::lock_guard guard(lock_);
    return *values_;
}

std::expected<void, Error> Preferences::setValue(std::string_view key, nlohmann::json value) {
    // writeLock_ spans the copy and the commit, so two writers cannot start from the same copy and
    // lose one of the changes.
    std::lock_guard writing(writeLock_);
    Values next = snapshot();
    next.object[std::string(key)] = std::move(value);
    return commit(std::move(next));
}

std::expected<void, Error> Preferences::SetFloats(std::initializer_list<std::pair<std::string_view, double>> values) {
    std::lock_guard writing(writeLock_);
    Values next = snapshot();
    // Every key goes into one copy, so the file is replaced once.
    for (const auto& [key, value] : values) next.object[std::string(key)] = value;
    return commit(std::move(next));
}

std::expected<void, Error> Preferences::Remove(std::string_view key) {
    std::lock_guard writing(writeLock_);
    Values next = snapshot();
    // An absent key returns success without touching the file.
    if (!next.object.contains(key)) return {};
    next.object.erase(std::string(key));
    return commit(std::move(next));
}

std::expected<void, Error> Preferences::UpdateText(std::string_view key, const TextChange& change) {
    std::lock_guard writing(writeLock_);
    Values next = snapshot();
    const auto found = next.object.find(key);
    const bool isText = found != next.object.end() && found->is_string();
    const std::string current = isText ? found->get<std::string>() : std::string();
    // change runs while writeLock_ is held, so a setter called from inside it would lock that
    // mutex again.
    auto changed = change(current);
    // A key holding a non-text value is always overwritten. For example, a stored 5 whose change
    // returns "" becomes "".
    if (!changed || (isText && *changed == current)) return {};
    next.object[std::string(key)] = std::move(*changed);
    return commit(std::move(next));
}

void Preferences::Later(std::string slot, WriteQueue::Write write, WriteQueue::Done done) {
    writes_.Enqueue(std::move(slot), std::move(write), std::move(done));
}

bool Preferences::WaitForWrites(std::chrono::milliseconds timeout) { return writes_.WaitForWrites(timeout); }

std::expected<void, Error> Preferences::commit(Values next) {
    // The file is replaced before values_ is swapped, so reads never see a value that is not on
    // disk.
    if (auto written = platform::replaceFileAtomically(file_, jsonText(next.object)); !written)
        return std::unexpected(Error::wrap("settings: cannot save the preferences", written.error()));
    std::lock_guard guard(lock_);
    *values_ = std::move(next);
    return {};
}

}  // namespace qv::settings
