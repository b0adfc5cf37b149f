#pragma once

#include <QAbstractTableModel>

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history.h"
#include "ui/pages/overview/table_column.h"

namespace qv::ui {

// The devices of one saved scan, one column per field, drawn by the results
// table's delegates. Answers the texts the delegates paint, so screen readers
// read every cell.
class HistoryDevicesModel final : public QAbstractTableModel {
public:
    enum Column : int { historyColDevice = 0, historyColMAC, historyColVendor, historyColArrow, kColumns };

    using QAbstractTableModel::QAbstractTableModel;

    void setDevices(std::vector<history::Device> devices);
    // The name the user gave a MAC (empty when none); it heads the device.
    void setNameOf(std::function<std::string(std::string_view mac)> nameOf);
    // Redraws the devices after a name was given or changed.
    void namesChanged();
    const std::vector<history::Device>& devices() const { return devices_; }
    // The device of `row`, or nullptr beyond the devices.
    const history::Device* deviceAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static const std::array<TableColumn, kColumns>& tableColumns();

private:
    std::vector<history::Device> devices_;
    std::function<std::string(std::string_view mac)> nameOf_;
};

}  // namespace qv::ui
