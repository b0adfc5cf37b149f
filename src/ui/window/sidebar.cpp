/*
 * Builds the window's left column. A FixedWidthLayout of width 208 receives a "menuBackground"
 * surface and then a frame. The frame holds the content column with a 1-pixel vertical rule at its
 * right. The column runs from the brand row through the "WORKSPACE" caption and three navigation
 * buttons to a stretch that pushes Settings and the account status labels to the bottom. The nav
 * buttons and both status labels are stored in the controller, and the buttons call back into its
 * page methods.
 */
#include "ui/window/sidebar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "theme/brand.h"
#include "ui/window/account_status.h"
#include "ui/window/controller.h"
#include "ui/widgets/fixed_width_layout.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/widgets/sidebar_nav_button.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {
namespace {

constexpr int kWidth = 208;
constexpr int kLogoSize = 30;

QWidget* brandRow(const Controller& c) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 4, 0, 0);
    // The gap between logo and name is the theme's padding plus 2.
    layout->setSpacing(static_cast<int>(theme::size("padding")) + 2);
    auto* logo = new QLabel;
    // The logo is drawn from the controller's logo field, which NewWindow fills from the
    // application icon before building the sidebar.
    logo->setPixmap(c.logo.pixmap(kLogoSize, kLogoSize));
    logo->setFixedSize(kLogoSize, kLogoSize);
    auto* name = new ThemedText(QStringLiteral("Quorvalan"), "foreground", 20);
    name->setFontSource(theme::FontResource::BricolageBold);
    layout->addWidget(logo);
    layout->addWidget(name, 1);
    return row;
}

// A 1-pixel line: a vertical rule has a fixed width of 1, a horizontal one a fixed height of 1.
QWidget* rule(Qt::Orientation orientation) {
    auto* line = new ThemedSurface("separator");
    if (orientation == Qt::Vertical) line->setFixedWidth(1);
    else line->setFixedHeight(1);
    return line;
}

}  // namespace

QWidget* buildSidebar(Controller& c) {
    auto* sidebar = new QWidget;
    sidebar->setObjectName(QStringLiteral("sidebar"));
    auto* stack = new FixedWidthLayout(kWidth, sidebar);
    stack->addWidget(new ThemedSurface("menuBackground"));

    auto* frame = new QWidget;
    auto* frameRow = new QHBoxLayout(frame);
    frameRow->setContentsMargins(0, 0, 0, 0);
    frameRow->setSpacing(0);
    auto* column = new QVBoxLayout;
    const int padding = static_cast<int>(theme::size("padding"));
    // With a padding of 8, for example, the margins are 12 at the sides and 16 at top and bottom,
    // with 4 between items.
    column->setContentsMargins(padding + 4, padding + 8, padding + 4, padding + 8);
    column->setSpacing(padding / 2);
    frameRow->addLayout(column, 1);
    frameRow->addWidget(rule(Qt::Vertical));
    stack->addWidget(frame);

    column->addWidget(brandRow(c));
    column->addItem(layoutSpacer(24));
    auto* caption = new ThemedText(QStringLiteral("WORKSPACE"), "placeholder", 11);
    caption->setFontSource(theme::FontResource::IBMPlexMonoMedium);
    // The caption is indented by the nav buttons' icon inset, as the status labels below are.
    caption->setContentsMargins(SidebarNavButton::kIconInset, 0, 0, 0);
    column->addWidget(caption);
    column->addItem(layoutSpacer(2));
    c.overviewNav = new SidebarNavButton(QStringLiteral("Network"), QStringLiteral("home"), [&c] { c.showOverviewPage(); });
    c.historyNav = new SidebarNavButton(QStringLiteral("Scan history"), QStringLiteral("history"), [&c] { c.showHistoryPage(); });
    // Unlike the other entries, this button calls onExtractText rather than a show-page method.
    c.extractNav = new SidebarNavButton(QStringLiteral("Extract MACs"), QStringLiteral("contentPaste"), [&c] { c.onExtractText(); });
    for (SidebarNavButton* nav : {c.overviewNav, c.historyNav, c.extractNav}) column->addWidget(nav);

    // The stretch pushes everything added after it to the bottom of the column.
    column->addStretch(1);
    c.settingsNav = new SidebarNavButton(QStringLiteral("Settings"), QStringLiteral("settings"), [&c] { c.showSettingsPage(); });
    column->addWidget(c.settingsNav);
    column->addItem(layoutSpacer(8));
    column->addWidget(rule(Qt::Horizontal));
    column->addItem(layoutSpacer(4));
    c.sidebarStatusHeading = new QLabel;
    c.sidebarStatusHeading->setProperty("role", "heading");
    c.sidebarStatusDetail = new QLabel;
    c.sidebarStatusDetail->setWordWrap(true);
    c.sidebarStatusDetail->setProperty("importance", "low");
    // Rich text with the link flags lets the label emit linkActivated. The handler ignores which
    // link was chosen and always calls unlockKeyring.
    c.sidebarStatusDetail->setTextFormat(Qt::RichText);
    c.sidebarStatusDetail->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    QObject::connect(c.sidebarStatusDetail, &QLabel::linkActivated, c.sidebarStatusDetail, [&c] { unlockKeyring(c); });
    for (QLabel* label : {c.sidebarStatusHeading, c.sidebarStatusDetail}) {
        label->setContentsMargins(SidebarNavButton::kIconInset, 0, 0, 0);
        column->addWidget(label);
    }
    return sidebar;
}

}  // namespace qv::ui
