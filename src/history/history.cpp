/*
 * Keeps the scan history as one encoded text under historyKey in the shared preferences, reading
 * it with decodeEntries and rewriting it with encodeEntries. Before any change, Add and Clear hand
 * stored text that is not a string, or that does not decode whole, to keepIfDamaged. That call
 * copies the text beside the preference file and logs the path, and if the copy fails nothing is
 * written. Add merges inside the UpdateText callback, so the decode and the new text come from the
 * same stored value. The background variants queue copies of the Store on the preferences' writer.
 */
#include "history/history.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <optional>

#include "base/log_line.h"
#include "history/codec.h"
#include "history/damaged_copy.h"
#include "platform/standard_streams.h"

namespace qv::history {

namespace {

// Truncates the system clock to nanoseconds; this value names the damaged copy.
Timestamp now() { return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now()); }

}  // namespace

Store::Store(std::shared_ptr<settings::Preferences> prefs, LogWriter log)
    : prefs_(std::move(prefs)), log_(std::move(log)) {}

std::vector<Entry> Store::All() const {
    const std::string text = prefs_->Text(historyKey);
    // An absent or empty value reads as no entries, without decoding.
    if (text.empty()) return {};
    return decodeEntries(text).entries;
}

std::expected<void, Error> Store::keepIfDamaged(std::string_view current, bool whole) const {
    if (whole) return {};
    // What did not decode may still matter to someone: never replace or
    // remove it without a copy.
    auto copy = keepDamagedCopy(prefs_->File().parent_path(), current, now());
    if (!copy) return std::unexpected(copy.error());
    const std::string line = logLine("history: the stored scan history had entries that do not read; its text was kept in " +
                                     copy->string());
    // Without a LogWriter, the line goes to standard error.
    if (log_) {
        log_(line);
    } else {
        platform::writeStandardError(line);
    }
    return {};
}

std::expected<void, Error> Store::keepIfNotText() const {
    // Only a hand edit or another program stores another type, never this
    // process, so checking before the write leaves no window for one.
    const auto other = prefs_->OtherTypeJSON(historyKey);
    // When no value of another type is stored, there is nothing to keep.
    if (!other) return {};
    // Passing false forces the copy, because a value that is not text never decodes.
    return keepIfDamaged(*other, false);
}

std::expected<void, Error> Store::Add(const Entry& entry, const Replaces& replaces) {
    if (auto kept = keepIfNotText(); !kept)
        return std::unexpected(Error::wrap("history: the scan was not saved", kept.error()));
    std::optional<Error> notKept;
    // notKept carries the copy's error out of the callback, whose only result is the new text or
    // nullopt.
    auto saved = prefs_->UpdateText(historyKey, [&](std::string_view current) -> std::optional<std::string> {
        // The new entry goes first, so the list stays newest first.
        std::vector<Entry> entries{entry};
        if (!current.empty()) {
            auto older = decodeEntries(current);
            if (auto kept = keepIfDamaged(current, older.whole); !kept) {
                notKept = kept.error();
                return std::nullopt;
            }
            // An index out of range is ignored. For example, with 3 stored entries a pick of 1
            // drops the second-newest, and a pick of 3 drops none.
            if (const auto replaced = replaces ? replaces(older.entries) : std::nullopt;
                replaced && *replaced < older.entries.size()) {
                older.entries.erase(older.entries.begin() + static_cast<std::ptrdiff_t>(*replaced));
            }
            entries.insert(entries.end(), std::make_move_iterator(older.entries.begin()),
                           std::make_move_iterator(older.entries.end()));
        }
        // With 20 stored entries and none replaced, the merged list holds 21, and the oldest is
        // cut.
        if (entries.size() > maxEntries) entries.resize(maxEntries);
        return encodeEntries(entries);
    });
    // notKept is checked before saved, so a failed copy is reported as its own error rather than
    // through the save's outcome.
    if (notKept) return std::unexpected(Error::wrap("history: the scan was not saved", *notKept));
    if (!saved) return std::unexpected(Error::wrap("history: the scan was not saved", saved.error()));
    return {};
}

std::expected<void, Error> Store::Clear() {
    // Read and removed in two steps: only text from outside this process can
    // be damaged, and none arrives in between (Add writes whole text).
    if (auto kept = keepIfNotText(); !kept)
        return std::unexpected(Error::wrap("history: the scan history was not cleared", kept.error()));
    const std::string current = prefs_->Text(historyKey);
    if (!current.empty()) {
        // Text that is empty never reaches decoding or copying.
        if (auto kept = keepIfDamaged(current, decodeEntries(current).whole); !kept)
            return std::unexpected(Error::wrap("history: the scan history was not cleared", kept.error()));
    }
    if (auto removed = prefs_->Remove(historyKey); !removed)
        return std::unexpected(Error::wrap("history: the scan history was not cleared", removed.error()));
    return {};
}

void Store::AddInBackground(Entry entry, settings::WriteQueue::Done done, Replaces replaces) {
    prefs_->Later(
        {}, [self = *this, entry = std::move(entry), replaces = std::move(replaces)]() mutable {
            return self.Add(entry, replaces);
        },
        std::move(done));
}

void Store::ClearInBackground(settings::WriteQueue::Done done) {
    prefs_->Later({}, [self = *this]() mutable { return self.Clear(); }, std::move(done));
}

}  // namespace qv::history
