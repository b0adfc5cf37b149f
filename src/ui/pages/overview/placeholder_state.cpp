/*
 * Builds the placeholder card that stands in the overview's body in place of results: a circled
 * icon, a centred title, one line of text and optional buttons. The card stacks a rounded surface
 * under a content column through InsetLayout, and the content is inset by the theme padding. The
 * card is then centred vertically by stretches inside a scroll area that never scrolls sideways.
 * The two helpers in the anonymous namespace build the badge and the centred labels; only
 * buildPlaceholderState has external linkage.
 */
#include "ui/pages/overview/placeholder_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/widgets/inset_layout.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/tight_column.h"

namespace qv::ui {
namespace {

constexpr int kBadgeSize = 48;
constexpr int kIconSize = 24;
constexpr qreal kCardRadius = 20;

// The 48 x 48 circle with the icon in the primary colour.
QWidget* iconBadge(const QString& iconName) {
    auto* badge = new QWidget;
    badge->setFixedSize(kBadgeSize, kBadgeSize);
    auto* stack = new InsetLayout(0, 0, badge);
    auto* circle = new ThemedSurface("selection");
    // A radius of half the side turns the square surface into a full circle: 48 / 2 = 24.
    circle->setCornerRadius(kBadgeSize / 2.0);
    auto* icon = new QLabel;
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(theme::icon(iconName, "primary").pixmap(kIconSize, kIconSize));
    stack->addWidget(circle);
    stack->addWidget(icon);
    return badge;
}

// Builds one centred line of the card in the given themed colour, size and font.
ThemedText* centred(const QString& text, const char* color, qreal size, theme::FontResource font) {
    auto* label = new ThemedText(text, color, size);
    label->setFontSource(font);
    label->setAlignment(Qt::AlignHCenter);
    // The accessible name repeats the text, so a screen reader reads the title and body as given.
    label->setAccessibleName(text);
    return label;
}

}  // namespace

QWidget* buildPlaceholderState(const QString& iconName, const QString& title, const QString& body,
                               const std::vector<QPushButton*>& buttons) {
    auto* card = new QWidget;
    card->setAccessibleName(title);
    // Both inset values are three theme paddings, so the content keeps a padding-scaled margin
    // inside the rounded surface.
    auto* cardStack = new InsetLayout(theme::size("padding") * 3, theme::size("padding") * 3, card);
    auto* surface = new ThemedSurface("inputBackground");
    surface->setCornerRadius(kCardRadius);
    cardStack->addWidget(surface);
    auto* content = new QWidget;
    auto* column = newTightColumn(content);
    column->addWidget(iconBadge(iconName), 0, Qt::AlignHCenter);
    column->addItem(layoutSpacer(6));
    column->addWidget(centred(title, "foreground", 22, theme::FontResource::BricolageBold));
    column->addItem(layoutSpacer(2));
    column->addWidget(centred(body, "placeholder", 13, theme::FontResource::PublicSansMedium));
    // Without buttons there is neither the spacer nor the action row, so the card ends at the body
    // text.
    if (!buttons.empty()) {
        column->addItem(layoutSpacer(10));
        auto* actions = new QHBoxLayout;
        actions->setSpacing(static_cast<int>(theme::size("padding")));
        // Stretches on both sides centre the buttons as a group; the layout's widget takes them as
        // children once the row is installed.
        actions->addStretch(1);
        for (QPushButton* button : buttons) actions->addWidget(button);
        actions->addStretch(1);
        column->addLayout(actions);
    }
    cardStack->addWidget(content);

    // The stretches above and below centre the card vertically when the area is taller than the
    // card; a shorter area scrolls instead.
    auto* centring = new QWidget;
    auto* grid = new QVBoxLayout(centring);
    grid->addStretch(1);
    grid->addWidget(card, 0, Qt::AlignHCenter);
    grid->addStretch(1);

    auto* scroll = new QScrollArea;
    // A resizable widget makes the centring widget at least as tall as the viewport, which the
    // vertical stretches need to centre anything.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(centring);
    // With filling off on both the viewport and the centring widget, whatever lies behind the
    // scroll area shows through around the card.
    scroll->viewport()->setAutoFillBackground(false);
    centring->setAutoFillBackground(false);
    return scroll;
}

}  // namespace qv::ui
