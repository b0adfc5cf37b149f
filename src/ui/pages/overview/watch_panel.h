#pragma once

#include <QWidget>

#include <chrono>

class QCheckBox;
class QComboBox;
class QLabel;

namespace qv::ui {

// The overview's "Watch this network" switch, its interval and what the
// watch is doing. Knows no watch: it says what the person chose and shows the
// state it is given, and reads a change the person caused out to screen
// readers.
class WatchPanel final : public QWidget {
    Q_OBJECT

public:
    explicit WatchPanel(QWidget* parent = nullptr);

    // Selects the choice of that length; the default for any other.
    void setInterval(std::chrono::seconds interval);
    std::chrono::seconds interval() const;
    void showState(const QString& text);

    QCheckBox* toggle() const { return toggle_; }
    QComboBox* intervalSelect() const { return interval_; }
    QLabel* stateLabel() const { return state_; }

signals:
    void switched(bool on);
    void intervalPicked(std::chrono::seconds interval);

private:
    QCheckBox* toggle_;
    QComboBox* interval_;
    QLabel* state_;
    // The next state follows from the person's action and is announced.
    bool announceNext_ = false;
};

}  // namespace qv::ui
