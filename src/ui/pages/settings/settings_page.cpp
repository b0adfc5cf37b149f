/*
 * Assembles the settings page: a fixed header above a scroll area whose body stacks five cards
 * with 18-unit gaps between them. Each card builder makes its widgets, connects their signals with
 * `page` as the context object, and hands its rows to settingsSectionCard. Changes go to the store
 * in the background; answers come back through postToUi and check a QPointer before touching a
 * widget. The API card also installs Controller::settingsAccountRefresh, which holds that card's
 * widgets by pointer and resets the account texts, badge and buttons each time it runs.
 */
#include "ui/pages/settings/settings_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "settings/settings.h"
#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/dialogs/licenses_dialog.h"
#include "ui/pages/settings/lookup_service_card.h"
#include "ui/pages/settings/section_card.h"
#include "ui/widgets/badge_pill.h"
#include "ui/widgets/badge_tone.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/widgets/segmented_control.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/wrapped_label.h"
#include "ui/window/account_status.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"
#include "ui/window/post.h"
#include "ui/window/toast_if_not_saved.h"

namespace qv::ui {
namespace {

ThemedText* themed(const QString& text, const char* colour, qreal size, theme::FontResource font) {
    auto* t = new ThemedText(text, colour, size);
    t->setFontSource(font);
    // The accessible name is the shown text, so a screen reader reads the same words.
    t->setAccessibleName(text);
    return t;
}

QLabel* wrapped(const QString& text) {
    QLabel* label = newWrappedLabel(text);
    // Marked low importance, the same property the secondary buttons below carry.
    label->setProperty("importance", "low");
    return label;
}

// A row of `left` filling the width and `right` at the right edge.
QWidget* edgeRow(QWidget* left, QWidget* right) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // Stretch 1 gives the left widget all the spare width; the right one keeps its size hint and
    // is centred vertically.
    layout->addWidget(left, 1);
    layout->addWidget(right, 0, Qt::AlignVCenter);
    return row;
}

QWidget* stacked(QWidget* top, QWidget* bottom) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(top);
    layout->addWidget(bottom);
    return box;
}

QWidget* buttonGroup(std::initializer_list<QPushButton*> buttons) {
    auto* group = new QWidget;
    auto* layout = new QHBoxLayout(group);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(static_cast<int>(theme::size("padding")));
    for (QPushButton* b : buttons) layout->addWidget(b);
    // The trailing stretch keeps the buttons packed at the left instead of spread across the card.
    layout->addStretch(1);
    return group;
}

QWidget* header() {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(themed(QStringLiteral("Settings"), "foreground", 30, theme::FontResource::BricolageBold));
    column->addWidget(themed(QStringLiteral("Make Quorvalan feel at home on your desktop."), "placeholder", 13,
                             theme::FontResource::PublicSansMedium));
    // The same 18-unit gap as between cards separates the header from the scrolling body.
    column->addItem(layoutSpacer(18));
    return box;
}

QWidget* appearanceCard(Controller& c) {
    // The parsed Variant's number is used as the segment index, and the index is cast back to a
    // Variant on a click, so the segments System, Light, Dark must follow the enum's order.
    const int selected = static_cast<int>(theme::parseVariant(c.store->Theme()));
    auto* choice = new SegmentedControl({QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")},
                                        selected, [&c](int index) {
                                            const auto variant = static_cast<theme::Variant>(index);
                                            // Applied before storing, so the look changes at once;
                                            // the write runs in the background and its outcome
                                            // goes to the toastIfNotSaved callback.
                                            theme::applyVariant(*c.app, variant);
                                            c.store->SetThemeInBackground(std::string(theme::variantString(variant)),
                                                                          toastIfNotSaved(c, QStringLiteral("Could not save the theme: %1")));
                                        });
    choice->setObjectName(QStringLiteral("themeChoice"));
    choice->setAccessibleName(QStringLiteral("App appearance"));
    auto* texts = stacked(
        themed(QStringLiteral("App appearance"), "foreground", 14, theme::FontResource::PublicSansSemiBold),
        themed(QStringLiteral("Use your system setting or choose a theme."), "placeholder", 12,
               theme::FontResource::PublicSansMedium));
    // The leading 16 is a gap between the rule and the row.
    return settingsSectionCard(QStringLiteral("Appearance"), {16, edgeRow(texts, choice)});
}

// "Unlock", shown while a key may wait in a locked keyring.
QPushButton* unlockButton(Controller& c, QWidget* page) {
    auto* unlock = new QPushButton(QStringLiteral("Unlock"));
    unlock->setObjectName(QStringLiteral("unlockKeyring"));
    unlock->setAccessibleName(QStringLiteral("Unlock keyring"));
    // With the page as context, the connection is dropped when the page is destroyed.
    QObject::connect(unlock, &QPushButton::clicked, page, [&c] { unlockKeyring(c); });
    return unlock;
}

// The account texts, badge and buttons, and the refresh that sets them from
// the stored key and the keyring's state.
QWidget* apiConnectionCard(Controller& c, QWidget* page) {
    auto* heading = new QLabel;
    heading->setObjectName(QStringLiteral("accountHeading"));
    heading->setProperty("role", "heading");
    auto* hint = themed({}, "placeholder", 12, theme::FontResource::PublicSansMedium);
    hint->setObjectName(QStringLiteral("accountHint"));
    auto* badgeSlot = new QWidget;
    badgeSlot->setObjectName(QStringLiteral("accountBadgeSlot"));
    auto* badgeLayout = new QHBoxLayout(badgeSlot);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    auto* manage = new QPushButton;
    manage->setObjectName(QStringLiteral("manageKey"));
    auto* disconnect = new QPushButton(QStringLiteral("Disconnect"));
    disconnect->setObjectName(QStringLiteral("disconnectKey"));
    disconnect->setProperty("importance", "low");
    QPushButton* unlock = unlockButton(c, page);

    // The widgets are captured as raw pointers and c by reference, so this must not run after the
    // page is destroyed; it runs once below and again whenever the controller calls it.
    c.settingsAccountRefresh = [&c, heading, hint, badgeSlot, badgeLayout, manage, disconnect, unlock] {
        const bool signedIn = !c.store->APIKey().empty();
        const AccountTexts texts = accountTexts(signedIn, c.store->Keyring());
        heading->setText(texts.heading);
        const QString hintText = texts.pageHint;
        unlock->setVisible(texts.canUnlock);
        hint->setText(hintText);
        hint->setAccessibleName(hintText);
        // Every earlier badge is taken out and deleted first, so repeated refreshes never stack
        // pills.
        while (QLayoutItem* item = badgeLayout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        if (signedIn) {
            auto* pill = new BadgePill(QStringLiteral("Configured"), badgePositive);
            pill->setAccessibleName(QStringLiteral("Configured"));
            badgeLayout->addWidget(pill);
        }
        // Hidden when signed out, so the empty slot takes no room in the row.
        badgeSlot->setVisible(signedIn);
        manage->setText(signedIn ? QStringLiteral("Change API key") : QStringLiteral("Sign in"));
        disconnect->setEnabled(signedIn);
    };
    QObject::connect(manage, &QPushButton::clicked, page, [&c] {
        if (c.onSignIn) c.onSignIn();
    });
    // The page is held as a QPointer because the store answers later, possibly after the page has
    // gone.
    QObject::connect(disconnect, &QPushButton::clicked, page, [&c, disconnect, page = QPointer<QWidget>(page)] {
        // Disabled at once so a second click cannot start another removal; the refresh enables it
        // again from the stored key.
        disconnect->setEnabled(false);
        // An empty key clears the stored one; the callback's work is posted to the interface
        // thread before it touches the controller.
        c.store->SetAPIKeyInBackground({}, Context(), [&c, page](std::expected<void, Error> outcome) {
            postToUi([&c, page, outcome = std::move(outcome)] {
                if (!page) return;
                if (!outcome) {
                    c.showToast(QStringLiteral("Not every copy of the key was removed: %1")
                                    .arg(QString::fromStdString(outcome.error().message())));
                }
                // Runs on failure too, so the texts and buttons show whatever key is still stored.
                c.refreshSignInButton();
            });
        });
    });
    // The first run fills in the texts before the card is shown.
    c.settingsAccountRefresh();

    auto* account = edgeRow(stacked(heading, hint), badgeSlot);
    return settingsSectionCard(QStringLiteral("API connection"),
                               {16, account, 12, buttonGroup({manage, unlock, disconnect})});
}

QWidget* privacyCard(Controller& c, QWidget* page) {
    const QString title = QStringLiteral("Help improve device detection");
    auto* reporting = new QCheckBox;
    reporting->setObjectName(QStringLiteral("communityReporting"));
    reporting->setAccessibleName(title);
    reporting->setChecked(c.store->CommunityReportingEnabled());
    QObject::connect(reporting, &QCheckBox::toggled, page, [&c, reporting](bool on) {
        const auto toast = toastIfNotSaved(c, QStringLiteral("Could not save the choice: %1"));
        // Each toggle starts its own background write, so quick clicks give several writes, each
        // with its own callback.
        c.store->SetCommunityReportingEnabledInBackground(
            on, [&c, toast, box = QPointer<QCheckBox>(reporting)](const std::expected<void, Error>& stored) {
                toast(stored);
                if (stored) return;
                // The box shows what is stored, whichever of several quick
                // clicks failed.
                postToUi([&c, box] {
                    if (!box) return;
                    // The blocker keeps setChecked from emitting toggled, which would otherwise
                    // start another write of the restored value.
                    const QSignalBlocker quiet(box.data());
                    box->setChecked(c.store->CommunityReportingEnabled());
                });
            });
    });
    auto* explanation = wrapped(QStringLiteral(
        "Shares which vendor prefixes show up as which kind of device (phone, tablet, computer, other) so device "
        "detection keeps improving for everyone. Never your hostname, IP address, or full MAC address - only the "
        "first three bytes of it, the part that identifies the manufacturer, not your device."));
    // The checkbox has no text of its own, so its description carries the explanation.
    reporting->setAccessibleDescription(explanation->text());
    auto* row = edgeRow(themed(title, "foreground", 14, theme::FontResource::PublicSansSemiBold), reporting);
    return settingsSectionCard(QStringLiteral("Privacy"), {16, row, 4, explanation});
}

QWidget* aboutCard(Controller& c, QWidget* page) {
    auto* docs = new QPushButton(theme::icon(QStringLiteral("arrowForward")), QStringLiteral("Documentation"));
    docs->setProperty("importance", "low");
    docs->setLayoutDirection(Qt::RightToLeft);  // the arrow after the word
    QObject::connect(docs, &QPushButton::clicked, page, [&c] { c.openWebsite(QStringLiteral("/docs")); });
    auto* licenses = new QPushButton(QStringLiteral("Licenses"));
    licenses->setProperty("importance", "low");
    QObject::connect(licenses, &QPushButton::clicked, page, [&c] { showLicensesDialog(c); });
    return settingsSectionCard(QStringLiteral("About Quorvalan Scanner"),
                               {16,
                                themed(QStringLiteral("Local discovery with optional vendor and device intelligence."),
                                       "placeholder", 13, theme::FontResource::PublicSansMedium),
                                12, buttonGroup({docs, licenses})});
}

}  // namespace

// The caller gets the page; every widget made here ends up parented under it through the layouts
// and the scroll area.
QWidget* buildSettingsPage(Controller& c) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("settingsPage"));
    const int padding = static_cast<int>(theme::size("padding"));
    auto* column = new QVBoxLayout(page);
    // No bottom margin here: the bottom padding sits inside the scrolled body, so it scrolls with
    // the cards.
    column->setContentsMargins(padding * 3, padding * 3, padding * 3, 0);
    column->setSpacing(0);
    column->addWidget(header());

    auto* body = new QWidget;
    auto* cards = new QVBoxLayout(body);
    cards->setContentsMargins(0, 0, padding, padding * 3);
    cards->setSpacing(0);
    cards->addWidget(appearanceCard(c));
    cards->addItem(layoutSpacer(18));
    cards->addWidget(apiConnectionCard(c, page));
    cards->addItem(layoutSpacer(18));
    cards->addWidget(new LookupServiceCard(c));
    cards->addItem(layoutSpacer(18));
    cards->addWidget(privacyCard(c, page));
    cards->addItem(layoutSpacer(18));
    cards->addWidget(aboutCard(c, page));
    // The final stretch keeps the cards at their natural heights, at the top, when the viewport is
    // taller than they are.
    cards->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidget(body);
    // A resizable widget follows the viewport's width, so wrapped labels reflow; with the
    // horizontal bar off, the body never scrolls sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    // Both stay unfilled so the page's own background shows through the scroll area.
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    column->addWidget(scroll, 1);
    return page;
}

}  // namespace qv::ui
