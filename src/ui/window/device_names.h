#pragma once

#include <QObject>

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "names/store.h"
#include "rows/row.h"

namespace qv::ui {

// The names and notes the user gave devices, kept by MAC in a file beside the
// preferences, for every page that shows a device. Interface thread only.
class DeviceNames final : public QObject {
    Q_OBJECT

public:
    // Opens `file`. A file that cannot be read leaves the names empty; each
    // save then fails and says why, so nothing typed is lost silently.
    explicit DeviceNames(std::filesystem::path file, QObject* parent = nullptr);

    // The name and note given to `mac`, or nullptr.
    const names::DeviceName* find(std::string_view mac) const;
    // Gives `mac` a name and note (both empty forgets it) and says changed();
    // on error nothing has changed.
    std::expected<void, Error> set(std::string_view mac, names::DeviceName name);
    // Copies the name and note given to the row's MAC onto it.
    void nameRow(rows::Row& row) const;

signals:
    void changed();

private:
    std::optional<names::Store> store_;
    std::optional<Error> openError_;
};

}  // namespace qv::ui
