/*
 * Offers "Auto-detect" plus one combo option per detected local subnet, labelled by interface and,
 * when known, network name, and shows the chosen subnet's CIDR below it. The constructor detects
 * once on the UI thread. After that, each interface event restarts a single-shot settle timer, and
 * its timeout calls reload to detect again in the background. reload numbers each run so only the
 * latest result reaches showFound, which rebuilds the options and keeps the earlier pick by
 * interface name.
 */
#include "ui/pages/overview/interface_picker.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "theme/brand.h"
#include "theme/fonts.h"
#include "ui/widgets/network_text.h"
#include "ui/window/background.h"
#include "ui/window/post.h"

namespace qv::ui {
namespace {

constexpr int kPickerWidth = 220;
// Bringing an interface up sends a burst of link and address events.
constexpr int kSettleMs = 300;

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

InterfacePicker::InterfacePicker(ScanSource source, QWidget* parent)
    : QWidget(parent), source_(std::move(source)), select_(new QComboBox), subnetLabel_(new QLabel),
      settle_(new QTimer(this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    select_->setAccessibleName(QStringLiteral("Network interface"));
    select_->setFixedWidth(kPickerWidth);
    subnetLabel_->setProperty("importance", "low");
    subnetLabel_->setFont(theme::font(theme::FontResource::PublicSansRegular, theme::size("helperText")));
    column->addWidget(select_);
    column->addWidget(subnetLabel_);
    connect(select_, &QComboBox::currentIndexChanged, this, [this] { updateSubnetLabel(); });

    showFound(detect(source_));

    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, &InterfacePicker::reload);
    if (source_.watchInterfaces) {
        // The callback may run on another thread, so it only posts to the UI thread; the QPointer
        // drops the post if the picker is gone by then. Restarting the timer on every event turns
        // a burst into one reload, kSettleMs after the last event.
        watch_ = source_.watchInterfaces([picker = QPointer<InterfacePicker>(this)] {
            postToUi([picker] {
                if (picker) picker->settle_->start();
            });
        });
    }
}

// The watch stops (and waits for its thread) before the widgets go.
InterfacePicker::~InterfacePicker() { watch_.reset(); }

InterfacePicker::Found InterfacePicker::detect(const ScanSource& source) {
    Found found;
    const auto subnets = source.detectAllLocalSubnets();
    if (!subnets) return found;  // only "Auto-detect" is offered
    found.subnets = *subnets;
    // networkNames is filled index for index with subnets, which showFound relies on when it reads
    // networkNames[i].
    for (const discover::LocalSubnet& subnet : found.subnets) found.networkNames.push_back(source.detectSSID(subnet.Interface));
    return found;
}

void InterfacePicker::reload() {
    // Each call takes a new number, so a slow earlier run that finishes after a later one sees
    // reloads_ has moved on and is dropped.
    const std::uint64_t reload = ++reloads_;
    // The Wi-Fi names take up to 2 s each.
    runInBackground([source = source_, reload, picker = QPointer<InterfacePicker>(this)] {
        auto found = std::make_shared<Found>(detect(source));
        postToUi([picker, reload, found] {
            if (picker && picker->reloads_ == reload) picker->showFound(*found);
        });
    });
}

void InterfacePicker::showFound(const Found& found) {
    // Read before clear(), because selectedSubnet resolves through the current text and subnets_,
    // and both are replaced below.
    const std::optional<discover::LocalSubnet> picked = selectedSubnet();
    {
        // Blocks currentIndexChanged during the rebuild, so the label updates once at the end, for
        // the final index.
        const QSignalBlocker quiet(select_);
        select_->clear();
        select_->addItem(QStringLiteral("Auto-detect"));
        subnets_ = found.subnets;
        int keep = 0;
        for (std::size_t i = 0; i < subnets_.size(); ++i) {
            const std::string& network = found.networkNames[i];
            // A network's name is whatever its access point broadcasts.
            select_->addItem(network.empty() ? text(subnets_[i].Interface)
                                             : networkText(network) + QStringLiteral(" · ") + text(subnets_[i].Interface));
            // Option i+1 maps to subnets_[i] because option 0 is Auto-detect. keep stays 0 when
            // the old interface is gone, and the first match wins.
            if (picked && keep == 0 && subnets_[i].Interface == picked->Interface) keep = static_cast<int>(i) + 1;
        }
        select_->setCurrentIndex(keep);
    }
    updateSubnetLabel();
}

std::optional<discover::LocalSubnet> InterfacePicker::selectedSubnet() const {
    // Looks up by text rather than by current index, so equal texts resolve to the first: two
    // "eth0" options at indexes 1 and 2 both give index 1 and subnets_[0].
    const int index = select_->findText(select_->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index <= 0 || static_cast<std::size_t>(index - 1) >= subnets_.size()) return std::nullopt;
    return subnets_[static_cast<std::size_t>(index - 1)];
}

void InterfacePicker::updateSubnetLabel() {
    if (const auto subnet = selectedSubnet()) {
        subnetLabel_->setText(text(subnet->cidrText()));
        return;
    }
    // For Auto-detect, the label shows the subnet that detection picks right now.
    const auto detected = source_.detectLocalSubnet();
    subnetLabel_->setText(detected ? text(detected->cidrText()) : QStringLiteral("Network not detected"));
}

}  // namespace qv::ui
