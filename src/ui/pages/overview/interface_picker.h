#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discover/subnet.h"
#include "ui/scan/scan_source.h"

class QComboBox;
class QLabel;
class QTimer;

namespace qv::ui {

// The overview's network interface picker: "Auto-detect" and one option per
// local IPv4 interface (its Wi-Fi network's name first when it has one), over
// the CIDR of the chosen interface. It follows the system: interfaces that
// come or go are added or removed, and the picked one stays picked while it
// exists.
class InterfacePicker final : public QWidget {
public:
    explicit InterfacePicker(ScanSource source, QWidget* parent = nullptr);
    ~InterfacePicker() override;

    // The picked interface's subnet; none for "Auto-detect". Options with
    // equal texts resolve to the first of them.
    std::optional<discover::LocalSubnet> selectedSubnet() const;

    QComboBox* select() const { return select_; }
    QLabel* subnetLabel() const { return subnetLabel_; }

    // Reads the interfaces again, off the interface thread, and shows them.
    void reload();

private:
    struct Found {
        std::vector<discover::LocalSubnet> subnets;
        std::vector<std::string> networkNames;  // one per subnet, empty when none
    };
    static Found detect(const ScanSource& source);
    void showFound(const Found& found);
    void updateSubnetLabel();

    ScanSource source_;
    QComboBox* select_;
    QLabel* subnetLabel_;
    QTimer* settle_;
    std::vector<discover::LocalSubnet> subnets_;
    std::uint64_t reloads_ = 0;  // a reload's answer counts only while it is the latest
    std::shared_ptr<void> watch_;
};

}  // namespace qv::ui
