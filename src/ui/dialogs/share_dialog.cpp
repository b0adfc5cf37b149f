/*
 * Builds the modal share summary: a caption, a title and a note, a card with three counts (found,
 * unknown, randomised), then Close, post and Copy link buttons above a status line. Both links are
 * built once from the counts when the dialog is made. The post button passes its parsed link to
 * openURL. Copy link puts the share link on the clipboard and announces that on the status label.
 */
#include "ui/dialogs/share_dialog.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/widgets/importance.h"
#include "ui/widgets/inset_layout.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/utf8_text.h"
#include "ui/widgets/wrapped_label.h"
#include "ui/widgets/announcer.h"

namespace qv::ui {
namespace {

// A number over its caption; the number's accessible description is the caption, so a screen
// reader gives the count its meaning.
QLayout* statistic(long long count, std::string_view caption) {
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* number = newThemedText(QString::number(count), "foreground", 26, theme::FontResource::BricolageBold);
    number->setAlignment(Qt::AlignHCenter);
    number->setAccessibleDescription(utf8Text(caption));
    auto* label = newThemedText(utf8Text(caption), "placeholder", 11, theme::FontResource::PublicSansMedium);
    label->setAlignment(Qt::AlignHCenter);
    column->addWidget(number);
    column->addWidget(label);
    return column;
}

// Inset by padding*2 on both axes over a bordered, rounded surface. The three statistics sit in
// columns of equal stretch, so each takes a third of the width.
QWidget* statisticsCard(const share::Counts& counts, int padding) {
    auto* card = new QWidget;
    auto* stack = new InsetLayout(padding * 2, padding * 2, card);
    auto* surface = new ThemedSurface("inputBackground");
    surface->setStroke("inputBorder", 1);
    surface->setCornerRadius(theme::size("cardRadius"));
    stack->addWidget(surface);
    auto* content = new QWidget;
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(padding);
    grid->addLayout(statistic(counts.Found, share::kFoundCaption), 0, 0);
    grid->addLayout(statistic(counts.Unknown, share::kUnknownCaption), 0, 1);
    grid->addLayout(statistic(counts.Randomized, share::kRandomizedCaption), 0, 2);
    for (int column = 0; column < 3; ++column) grid->setColumnStretch(column, 1);
    stack->addWidget(content);
    return card;
}

}  // namespace

ShareDialog::ShareDialog(const share::Counts& counts, std::function<void(const QUrl&)> openURL, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QString());
    setAccessibleName(QStringLiteral("Share summary"));
    setModal(true);
    // Both links depend only on the counts; they are computed once here so the button lambdas can
    // capture them by copy.
    const QString shareLink = utf8Text(share::shareLink(counts));
    const QString postLink = utf8Text(share::postLink(counts));
    const int padding = static_cast<int>(theme::size("padding"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(padding);
    column->addWidget(newThemedText(QStringLiteral("SHARE SUMMARY"), "placeholder", 11, theme::FontResource::IBMPlexMonoMedium));
    column->addWidget(newThemedText(QStringLiteral("A snapshot, without device identifiers"), "foreground", 20,
                             theme::FontResource::BricolageBold));
    column->addWidget(newWrappedLabel(QStringLiteral("Share aggregate counts from the latest scan.")));
    column->addItem(layoutSpacer(12));
    column->addWidget(statisticsCard(counts, padding));
    column->addItem(layoutSpacer(8));
    column->addWidget(newWrappedLabel(QStringLiteral("The link includes only these three counts. Device names, IP addresses, "
                                             "and MAC addresses are not included.")));
    column->addItem(layoutSpacer(12));
    column->addStretch(1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(padding);
    actions->addStretch(1);
    close_ = new QPushButton(QStringLiteral("Close"));
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    post_ = new QPushButton(theme::icon(QStringLiteral("arrowForward")), QStringLiteral("Share to X"));
    connect(post_, &QPushButton::clicked, this, [postLink, open = std::move(openURL)] {
        // A link that does not parse is not opened; the dialog stays either way.
        const QUrl url(postLink, QUrl::StrictMode);
        // An empty openURL is skipped as well.
        if (url.isValid() && open) open(url);
    });
    copy_ = new QPushButton(theme::icon(QStringLiteral("contentCopy"), "foregroundOnPrimary"),
                            QStringLiteral("Copy link"));
    setImportance(copy_, "high");
    status_ = new QLabel;
    status_->setAccessibleDescription(QStringLiteral("Share status"));
    connect(copy_, &QPushButton::clicked, this, [this, shareLink] {
        QGuiApplication::clipboard()->setText(shareLink);
        // Each copy sets and announces the same text again, so a repeated copy is still announced.
        status_->setText(QStringLiteral("Link copied to clipboard."));
        announce(status_, status_->text());
    });
    actions->addWidget(close_);
    actions->addWidget(post_);
    actions->addWidget(copy_);
    column->addLayout(actions);
    column->addWidget(status_);
    // Copy link is the default button, so Return copies the link.
    copy_->setDefault(true);
    resize(480, 360);
}

}  // namespace qv::ui
