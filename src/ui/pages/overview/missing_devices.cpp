/*
 * Shows a heading and one elided, greyed line per missing device inside a scroll area, whose
 * height follows its lines up to a cap. Each setDevices call replaces every line and hides the
 * whole widget when given none. The constructor starts it hidden.
 */
#include "ui/pages/overview/missing_devices.h"

#include <algorithm>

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

    scroll_ = new QScrollArea;
    scroll_->setAccessibleName(QStringLiteral("Missing devices list"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    list_ = newTightColumn(content, 2);
    scroll_->setWidget(content);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_);
    hide();
}

void MissingDevicesList::setDevices(const std::vector<MissingDevice>& devices) {
    // Deleting a widget takes it out of list_'s layout, so after this the column holds only the
    // new lines.
    for (ThemedText* line : lines_) delete line;
    lines_.clear();
    setVisible(!devices.empty());
    // The heading is set even for an empty list, which stays hidden.
    heading_->setText(QStringLiteral("Missing since the last scan (%1)").arg(devices.size()));
    for (const MissingDevice& d : devices) {
        const QString text = QStringLiteral("%1  \u00B7  %2  \u00B7  %3  \u2014  Not seen since %4")
                                 .arg(d.headline, d.ip.isEmpty() ? QStringLiteral("no IP") : d.ip, d.mac, d.since);
        auto* line = newThemedText(text, "placeholder", 12, theme::FontResource::PublicSansMedium);
        // Middle elision keeps both the device's name and the "Not seen since" end readable when a
        // line is too wide.
        line->setElided(true, Qt::ElideMiddle);
        list_->addWidget(line);
        lines_.push_back(line);
    }
    // As tall as its lines, up to the cap: the table keeps the rest.
    int height = 0;
    // Each line adds its spacing: three 16-pixel lines with spacing 2 give 54, and eleven give
    // 198, which is capped to 112.
    for (const ThemedText* line : lines_) height += line->sizeHint().height() + list_->spacing();
    scroll_->setFixedHeight(std::min(height, kMostHeight));
}

}  // namespace qv::ui
