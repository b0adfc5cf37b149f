#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QPushButton;

namespace qv::ui {
class BadgePill;
class ThemedText;
}

namespace qv::ui {

// One labelled value of the details dialog.
struct DeviceDetail {
    QString label;
    QString value;
};

// What the details dialog shows of one device.
struct DeviceDetails {
    QString headline;
    QString mac;
    QString badgeText;
    int badgeTone = 0;
    bool badgeShown = false;
    QString evidence;
    std::vector<DeviceDetail> details;  // shown two per line, in order
};

// The identification evidence of one device: headline, MAC, signal badge,
// the labelled values and the evidence text, with "Close" and a button that
// opens the service's page for the MAC (disabled without a MAC).
class DeviceDetailsDialog final : public QDialog {
    Q_OBJECT

public:
    DeviceDetailsDialog(const DeviceDetails& details, std::function<void()> viewOnWebsite, QWidget* parent);

    const ThemedText* headline() const { return headline_; }
    // nullptr when the device has no badge.
    const BadgePill* badge() const { return badge_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* websiteButton() const { return website_; }

private:
    QLayout* identity(const DeviceDetails& details, int padding);

    ThemedText* headline_ = nullptr;
    BadgePill* badge_ = nullptr;
    QPushButton* close_;
    QPushButton* website_;
};

}  // namespace qv::ui
