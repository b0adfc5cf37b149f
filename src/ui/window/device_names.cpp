#include "ui/window/device_names.h"

namespace qv::ui {

DeviceNames::DeviceNames(std::filesystem::path file, QObject* parent) : QObject(parent) {
    auto opened = names::Store::open(std::move(file));
    if (opened) store_.emplace(std::move(*opened));
    else openError_ = std::move(opened.error());
}

const names::DeviceName* DeviceNames::find(std::string_view mac) const {
    return store_ && !mac.empty() ? store_->find(mac) : nullptr;
}

std::expected<void, Error> DeviceNames::set(std::string_view mac, names::DeviceName name) {
    if (!store_) return std::unexpected(*openError_);
    auto saved = store_->set(mac, std::move(name));
    if (saved) emit changed();
    return saved;
}

void DeviceNames::nameRow(rows::Row& row) const {
    const names::DeviceName* given = find(row.MAC);
    row.GivenName = given ? given->Name : std::string();
    row.GivenNote = given ? given->Note : std::string();
}

}  // namespace qv::ui
