/*
 * Lays out a label over a description, leaving room on the left for a radio dot. paintEvent draws
 * that dot together with the card's surface and focus ring. setSelected repaints and tells
 * assistive technology that the checked and selected states changed.
 */
#include "ui/widgets/option_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {
namespace {

constexpr int kDotSize = 20;

}  // namespace

OptionCard::OptionCard(const OptionCardData& data, bool selected, QWidget* parent)
    : FocusableButton(parent), selected_(selected) {
    installAccessibility();
    label_ = new ThemedText(data.label, "foreground", 14, this);
    label_->setFontSource(theme::FontResource::PublicSansSemiBold);
    description_ = new ThemedText(data.description, "placeholder", 12, this);
    description_->setFontSource(theme::FontResource::PublicSansMedium);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label_);
    texts->addWidget(description_);
    auto* row = new QHBoxLayout(this);
    const int padding = static_cast<int>(theme::size("padding"));
    // The left margin leaves room for the dot: 1.5 paddings, the dot, then one padding. For
    // example, padding 8 gives 8 + 4 + 20 + 8 = 40. Two extra units go above and below.
    row->setContentsMargins(padding + padding / 2 + kDotSize + padding, padding + 2, padding, padding + 2);
    row->addLayout(texts, 1);
}

void OptionCard::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    notifyAccessibleState(this, changed);
}

const QString& OptionCard::label() const { return label_->text(); }

const QString& OptionCard::description() const { return description_->text(); }

// The layout's minimum is the texts plus the margins, with the dot's room inside the left margin.
QSize OptionCard::sizeHint() const { return layout()->minimumSize(); }

void OptionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedSurface::paint(painter, rect(), selected_ ? "selection" : "inputBackground",
                         selected_ ? "primary" : "inputBorder", 1, CornerRadii::all(theme::size("inputRadius")));
    const int padding = static_cast<int>(theme::size("padding"));
    // Starts at the same x as the margin's first part, so the dot fills the space the layout left;
    // it is centred vertically.
    const QRect dot(padding + padding / 2, (height() - kDotSize) / 2, kDotSize, kDotSize);
    const char* ink = selected_ ? "primary" : "placeholder";
    painter.drawPixmap(dot, theme::iconPixmap(selected_ ? QStringLiteral("radioButtonChecked")
                                                        : QStringLiteral("radioButton"),
                                              theme::color(ink), dot.size(), devicePixelRatioF()));
    // An inner ring, because a selected card's outline is already drawn in "primary".
    paintFocusRing(painter, theme::size("inputRadius"), Ring::inner);
}

}  // namespace qv::ui
