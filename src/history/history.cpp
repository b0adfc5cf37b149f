#include "history/history.h"

#include "history/codec.h"

namespace qv::history {

Store::Store(std::shared_ptr<settings::Preferences> prefs) : prefs_(std::move(prefs)) {}

std::vector<Entry> Store::All() const {
    const std::string text = prefs_->Text(historyKey);
    if (text.empty()) return {};
    return decodeEntries(text).value_or(std::vector<Entry>());
}

std::expected<void, Error> Store::Add(const Entry& entry) {
    return prefs_->UpdateText(historyKey, [&entry](std::string_view current) {
        std::vector<Entry> entries{entry};
        if (!current.empty()) {
            auto older = decodeEntries(current).value_or(std::vector<Entry>());
            entries.insert(entries.end(), std::make_move_iterator(older.begin()), std::make_move_iterator(older.end()));
        }
        if (entries.size() > maxEntries) entries.resize(maxEntries);
        return std::optional<std::string>(encodeEntries(entries));
    });
}

std::expected<void, Error> Store::Clear() { return prefs_->Remove(historyKey); }

}  // namespace qv::history
