#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QLabel;
class QLineEdit;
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
    QString headline;  // without the name the user gave; that name heads the dialog instead
    QString mac;
    QString badgeText;
    int badgeTone = 0;
    bool badgeShown = false;
    QString evidence;
    std::vector<DeviceDetail> details;  // shown two per line, in order
    // The name and note the user gave the device's MAC; a device without a
    // MAC cannot be named.
    bool nameable = false;
    QString givenName;
    QString givenNote;
};

// Keeps a name and note for the device, then calls `reply` on the interface
// thread with why that failed, or an empty text once it was saved.
using SaveDeviceName = std::function<void(const QString& name, const QString& note,
                                          std::function<void(const QString& failure)> reply)>;

// The identification evidence of one device: headline, MAC, signal badge,
// the labelled values and the evidence text, with "Close" and a button that
// opens the service's page for the MAC (disabled without a MAC). With
// `saveName` a nameable device also gets a name and a note field and "Save
// name"; the outcome shows once the save has answered, and a failed save
// keeps the typed text and says why.
class DeviceDetailsDialog final : public QDialog {
    Q_OBJECT

public:
    DeviceDetailsDialog(const DeviceDetails& details, std::function<void()> viewOnWebsite, QWidget* parent,
                        SaveDeviceName saveName = {});

    const ThemedText* headline() const { return headline_; }
    // nullptr when the device has no badge.
    const BadgePill* badge() const { return badge_; }
    QPushButton* closeButton() const { return close_; }
    QPushButton* websiteButton() const { return website_; }
    // nullptr when the device cannot be named here.
    QLineEdit* nameField() const { return name_; }
    QLineEdit* noteField() const { return note_; }
    QPushButton* saveNameButton() const { return saveName_; }
    // What the last save said: "Name saved." or why it failed.
    QLabel* nameMessage() const { return nameMessage_; }

protected:
    // Return in a naming field saves the name rather than closing the dialog.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void commitName();
    void showNameOutcome(const QString& name, const QString& failure);
    QLayout* identity(const DeviceDetails& details, int padding);
    QLayout* naming(const DeviceDetails& details, SaveDeviceName save, int padding);

    ThemedText* headline_ = nullptr;
    QString unnamedHeadline_;
    BadgePill* badge_ = nullptr;
    QPushButton* close_;
    QPushButton* website_;
    QLineEdit* name_ = nullptr;
    QLineEdit* note_ = nullptr;
    QPushButton* saveName_ = nullptr;
    QLabel* nameMessage_ = nullptr;
    SaveDeviceName save_;
    bool savingName_ = false;
};

}  // namespace qv::ui
