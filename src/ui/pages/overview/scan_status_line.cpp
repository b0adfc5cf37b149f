#include "ui/pages/overview/scan_status_line.h"

#include <QGridLayout>
#include <QLabel>

#include "ui/scan/status_text.h"
#include "ui/widgets/network_text.h"
#include "ui/widgets/status_hover_target.h"

namespace qv::ui {

ScanStatusLine::ScanStatusLine(QWidget* window, QWidget* parent)
    : QWidget(parent), label_(new QLabel), hover_(new StatusHoverTarget(window)) {
    // The hover target lies over the label with the label's size.
    auto* cell = new QGridLayout(this);
    cell->setContentsMargins(0, 0, 0, 0);
    label_->setTextFormat(Qt::PlainText);  // error texts may come from the network
    label_->setProperty("importance", "low");
    label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label_->setAccessibleDescription(QStringLiteral("Scan status"));
    cell->addWidget(label_, 0, 0);
    cell->addWidget(hover_, 0, 0);
    setText(QStringLiteral("Ready for your first scan"));
}

void ScanStatusLine::setText(const QString& text) {
    // Error causes carry what peers sent.
    full_ = networkText(text);
    const StatusSummary status = summarizeStatus(full_.toStdString());
    label_->setText(QString::fromStdString(status.summary));
    // A screen reader hears what the pop-up shows, not the shortened line.
    label_->setAccessibleName(full_);
    // The pop-up is a few lines at most; the name above has the whole text.
    constexpr int kPopupChars = 1000;
    hover_->setFullText(status.full.empty() ? QString()
                                            : networkParagraph(QString::fromStdString(status.full), kPopupChars));
    emit textSet(full_);
}

QString ScanStatusLine::shownText() const { return label_->text(); }

}  // namespace qv::ui
