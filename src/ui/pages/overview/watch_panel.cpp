/*
 * Builds the watch row: a checkbox, an interval combo box and a low-importance state label. The
 * combo box is filled from kWatchIntervals, with each length in seconds as item data. Checkbox
 * toggles and interval picks become the switched and intervalPicked signals and set announceNext_.
 * The next showState call, which shows the state its caller passes in, is then also announced.
 * setInterval and interval convert between the combo box's data and std::chrono::seconds.
 */
#include "ui/pages/overview/watch_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include <utility>

#include "theme/brand.h"
#include "ui/scan/network_watch.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/announcer.h"

namespace qv::ui {

WatchPanel::WatchPanel(QWidget* parent)
    : QWidget(parent),
      toggle_(new QCheckBox(QStringLiteral("Watch this network"))),
      interval_(new QComboBox),
      state_(new QLabel(QStringLiteral("Off"))) {
    setAccessibleName(QStringLiteral("Watch"));
    toggle_->setToolTip(QStringLiteral("Scan again on a schedule while the application runs, also minimised, and "
                                       "get a desktop notification for each new device"));
    interval_->setAccessibleName(QStringLiteral("Watch interval"));
    for (const WatchInterval& choice : kWatchIntervals) {
        // The data is stored as qlonglong so that findData in setInterval compares values of the
        // same type.
        interval_->addItem(QString::fromLatin1(choice.label), QVariant::fromValue<qlonglong>(choice.length.count()));
    }
    // Setting the index from code does not emit activated, so building the panel sends no
    // intervalPicked.
    setInterval(kDefaultWatchInterval);
    state_->setProperty("importance", "low");
    state_->setAccessibleDescription(QStringLiteral("Watch state"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(static_cast<int>(theme::size("padding")));
    row->addWidget(toggle_);
    row->addWidget(interval_);
    row->addWidget(state_);
    row->addStretch(1);

    // QCheckBox::toggled fires for changes made from code as well, so those also mark the next
    // state for announcing.
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) {
        announceNext_ = true;
        emit switched(on);
    });
    connect(interval_, &QComboBox::activated, this, [this] {
        announceNext_ = true;
        emit intervalPicked(interval());
    });
}

void WatchPanel::setInterval(std::chrono::seconds interval) {
    const int found = interval_->findData(QVariant::fromValue<qlonglong>(interval.count()));
    // A length that no choice has selects the default choice instead.
    const int fallback = interval_->findData(QVariant::fromValue<qlonglong>(kDefaultWatchInterval.count()));
    interval_->setCurrentIndex(found >= 0 ? found : fallback);
}

std::chrono::seconds WatchPanel::interval() const {
    return std::chrono::seconds(interval_->currentData().toLongLong());
}

void WatchPanel::showState(const QString& text) {
    // The label changes, and the name change is reported, only when the text differs, so repeating
    // the same state does not notify again.
    if (state_->text() != text) {
        state_->setText(text);
        notifyAccessible(state_, QAccessible::NameChanged);
    }
    // std::exchange reads and clears the flag in one step, so only the first state after an action
    // is announced, even when its text is unchanged.
    if (!std::exchange(announceNext_, false)) return;
    announce(state_, QStringLiteral("Watch: %1").arg(text));
}

}  // namespace qv::ui
