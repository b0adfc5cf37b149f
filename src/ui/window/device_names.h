#pragma once

#include <QObject>

#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "names/store.h"
#include "rows/row.h"
#include "settings/write_queue.h"

namespace qv::ui {

// The names and notes the user gave devices, kept by MAC in a file beside the
// preferences, for every page that shows a device. Used on the interface
// thread; the file is written on a thread of its own, so that a save never
// waits there for the disk.
class DeviceNames final : public QObject {
    Q_OBJECT

public:
    // Gets a save's outcome on the interface thread, once the file has it.
    using Saved = std::function<void(const std::expected<void, Error>&)>;

    // Opens `file`. A file that cannot be read leaves the names empty; each
    // save then fails and says why, so nothing typed is lost silently.
    explicit DeviceNames(std::filesystem::path file, QObject* parent = nullptr);
    // Writes what is still queued first.
    ~DeviceNames() override;

    // The name and note given to `mac` as last saved, or nullptr.
    const names::DeviceName* find(std::string_view mac) const;
    // Queues giving `mac` a name and note (both empty forgets it) behind
    // earlier saves. Once written, find() answers with it, changed() is said
    // and then `saved` runs; on error nothing has changed.
    void set(std::string_view mac, names::DeviceName name, Saved saved);
    // Copies the name and note given to the row's MAC onto it.
    void nameRow(rows::Row& row) const;

signals:
    void changed();

private:
    // Touched only by the writer thread once open.
    std::shared_ptr<names::Store> store_;
    std::optional<Error> openError_;
    // What the file holds, by MAC key, for the interface thread's reads.
    std::map<std::string, names::DeviceName> saved_;
    // Last, so that queued writes run while the rest still exists.
    settings::WriteQueue writes_;
};

}  // namespace qv::ui
