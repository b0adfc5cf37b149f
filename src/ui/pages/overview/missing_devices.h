#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace qv::ui {

class ThemedText;

// A device that the last scan of this network found and this one did not.
struct MissingDevice {
    QString headline;  // the given name, else the device's headline
    QString ip;
    QString mac;
    QString since;  // "Today, 14:05"
};

// The devices gone since the last scan, greyed, below the results table. It
// hides itself while there are none.
class MissingDevicesList final : public QWidget {
public:
    explicit MissingDevicesList(QWidget* parent = nullptr);

    void setDevices(const std::vector<MissingDevice>& devices);

    const ThemedText* heading() const { return heading_; }
    // One line per device, in the order given.
    const std::vector<ThemedText*>& lines() const { return lines_; }

private:
    ThemedText* heading_;
    QScrollArea* scroll_;
    QVBoxLayout* list_;
    std::vector<ThemedText*> lines_;
};

}  // namespace qv::ui
