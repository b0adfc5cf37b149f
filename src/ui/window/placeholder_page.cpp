#include "ui/window/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/window/controller.h"
#include "ui/widgets/inset_layout.h"
#include "ui/window/main_window.h"
#include "ui/widgets/status_hover_target.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {
namespace {

constexpr int kMargin = 28;

QWidget* statusLine(Controller& c) {
    auto* line = new QWidget;
    auto* stack = new InsetLayout(0, 0, line);
    c.statusText = new QLabel;
    c.statusText->setTextFormat(Qt::PlainText);  // error texts may come from the network
    c.statusText->setProperty("importance", "low");
    c.statusHover = new StatusHoverTarget(c.window);
    stack->addWidget(c.statusText);
    stack->addWidget(c.statusHover);
    return line;
}

}  // namespace

QWidget* newPlaceholderPage(Controller& c, const QString& title, bool withStatusLine) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(kMargin, kMargin - 4, kMargin, kMargin - 8);
    auto* heading = new ThemedText(title, "foreground", 26);
    heading->setFontSource(theme::FontResource::BricolageBold);
    column->addWidget(heading);
    column->addStretch(1);
    if (withStatusLine) column->addWidget(statusLine(c));
    return page;
}

}  // namespace qv::ui
