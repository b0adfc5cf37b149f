/*
 * Builds a page with an accessible name and a size-26 heading of its title, pinned to the top by a
 * stretch beneath it.
 */
#include "ui/window/placeholder_page.h"

#include <QVBoxLayout>

#include "theme/fonts.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {
namespace {

constexpr int kMargin = 28;

}  // namespace

QWidget* newPlaceholderPage(const QString& title) {
    auto* page = new QWidget;
    page->setAccessibleName(title);
    auto* column = new QVBoxLayout(page);
    // The margins are 28 on the sides, 24 at the top and 20 at the bottom.
    column->setContentsMargins(kMargin, kMargin - 4, kMargin, kMargin - 8);
    auto* heading = new ThemedText(title, "foreground", 26);
    heading->setFontSource(theme::FontResource::BricolageBold);
    column->addWidget(heading);
    column->addStretch(1);
    return page;
}

}  // namespace qv::ui
