/*
 * Keeps the user's device names in memory for the interface thread and writes changes to a file
 * through a write queue. The constructor loads every saved name into saved_ by MAC key, and find
 * and nameRow read only that map. set queues the write for the writer thread, which notes what the
 * store then holds for the MAC. The interface thread then updates saved_, emits changed and runs
 * the caller's callback, in that order.
 */
#include "ui/window/device_names.h"

#include <QPointer>

#include "presence/mac_key.h"
#include "ui/window/post.h"

namespace qv::ui {

DeviceNames::DeviceNames(std::filesystem::path file, QObject* parent) : QObject(parent) {
    auto opened = names::Store::open(std::move(file));
    // A failed open leaves store_ null and keeps the error, which every later set reports.
    if (!opened) {
        openError_ = std::move(opened.error());
        return;
    }
    store_ = std::make_shared<names::Store>(std::move(*opened));
    for (auto& [key, name] : store_->all()) saved_.emplace(std::move(key), std::move(name));
}

DeviceNames::~DeviceNames() = default;

const names::DeviceName* DeviceNames::find(std::string_view mac) const {
    // An empty MAC is never looked up.
    if (mac.empty()) return nullptr;
    const auto found = saved_.find(presence::macKey(mac));
    return found == saved_.end() ? nullptr : &found->second;
}

void DeviceNames::set(std::string_view mac, names::DeviceName name, Saved saved) {
    if (!store_) {
        // Even this failure reaches `saved` through postToUi, never before set returns.
        postToUi([why = *openError_, saved = std::move(saved)] { saved(std::unexpected(why)); });
        return;
    }
    // What the store holds for the MAC once written; read on the writer
    // thread, which alone touches the store.
    auto written = std::make_shared<std::optional<names::DeviceName>>();
    writes_.Enqueue(
        {},
        [store = store_, mac = std::string(mac), name = std::move(name), written]() mutable {
            auto stored = store->set(mac, std::move(name));
            if (stored) {
                if (const names::DeviceName* now = store->find(mac)) *written = *now;
            }
            return stored;
        },
        [self = QPointer<DeviceNames>(this), key = presence::macKey(mac), written,
         saved = std::move(saved)](const std::expected<void, Error>& outcome) {
            postToUi([self, key, written, outcome, saved] {
                // The object may have been destroyed by now, but `saved` still runs. An empty
                // `written` means the store no longer holds the MAC, so the key is erased.
                if (self && outcome) {
                    if (*written) self->saved_[key] = **written;
                    else self->saved_.erase(key);
                    emit self->changed();
                }
                if (saved) saved(outcome);
            });
        });
}

void DeviceNames::nameRow(rows::Row& row) const {
    const names::DeviceName* given = find(row.MAC);
    row.GivenName = given ? given->Name : std::string();
    row.GivenNote = given ? given->Note : std::string();
}

}  // namespace qv::ui
