#include "ui/pages/overview/missing_devices.h"

#include <QScrollArea>
#include <QVBoxLayout>

#include "theme/fonts.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/tight_column.h"

namespace qv::ui {
namespace {

// A network that lost many devices keeps the table in view: the list scrolls.
constexpr int kMostHeight = 112;

}  // namespace

MissingDevicesList::MissingDevicesList(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("Missing devices"));
    auto* column = newTightColumn(this, 4);
    column->setContentsMargins(2, 8, 2, 0);
    heading_ = newThemedText({}, "foreground", 13, theme::FontResource::PublicSansSemiBold);
    column->addWidget(heading_);

    auto* scroll = new QScrollArea;
    scroll->setAccessibleName(QStringLiteral("Missing devices list"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(kMostHeight);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    list_ = newTightColumn(content, 2);
    list_->addStretch(1);
    scroll->setWidget(content);
    scroll->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll);
    hide();
}

void MissingDevicesList::setDevices(const std::vector<MissingDevice>& devices) {
    for (ThemedText* line : lines_) delete line;
    lines_.clear();
    setVisible(!devices.empty());
    heading_->setText(QStringLiteral("Missing since the last scan (%1)").arg(devices.size()));
    for (const MissingDevice& d : devices) {
        const QString text = QStringLiteral("%1  \u00B7  %2  \u00B7  %3  \u2014  Not seen since %4")
                                 .arg(d.headline, d.ip.isEmpty() ? QStringLiteral("no IP") : d.ip, d.mac, d.since);
        auto* line = newThemedText(text, "placeholder", 12, theme::FontResource::PublicSansMedium);
        line->setElided(true, Qt::ElideMiddle);
        list_->insertWidget(list_->count() - 1, line);
        lines_.push_back(line);
    }
}

}  // namespace qv::ui
