/*
 * Builds the overview's two account notices and hands them to the controller. One is a tinted
 * panel with an accent bar that invites the user to connect an API key; the other is a
 * low-importance note on reading the results. Both controller fields are filled before
 * refreshNoKeyNotice runs, then both go into one tight column.
 */
#include "ui/pages/overview/account_notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "theme/brand.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/tight_column.h"
#include "ui/window/controller.h"

namespace qv::ui {
namespace {

// Shared by the painted bar and the row's left margin, so the text starts clear of the bar.
constexpr int kAccentWidth = 3;

// The selection-coloured panel with the accent bar along its left edge, painted
// behind an ordinary layout so that the wrapped text gets its height.
class NoKeyNotice final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRectF area(rect());
        ThemedSurface::paint(painter, area, "selection", {}, 0, {});
        // Moving the right edge by kAccentWidth minus the width leaves a strip of kAccentWidth at
        // the left. On a panel 400 wide the edge moves by -397, leaving x 0 to 3.
        ThemedSurface::paint(painter, area.adjusted(0, 0, kAccentWidth - area.width(), 0), "primary", {}, 0, {});
    }
};

QWidget* noKeyNotice(Controller& c) {
    auto* notice = new NoKeyNotice;
    notice->setObjectName(QStringLiteral("noKeyNotice"));
    notice->setAccessibleName(QStringLiteral("Add vendor intelligence"));
    const int padding = static_cast<int>(theme::size("padding"));
    auto* row = new QHBoxLayout(notice);
    // The left margin covers the accent bar plus twice the padding. The vertical margins are
    // padding plus 2.
    row->setContentsMargins(kAccentWidth + padding * 2, padding + 2, padding * 2, padding + 2);
    row->setSpacing(padding * 2);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("Add vendor intelligence"));
    title->setProperty("role", "heading");
    auto* detail = new QLabel(QStringLiteral("Connect an API key to look up vendors and device signals."));
    // Wrapping lets the detail text grow the panel's height rather than its width.
    detail->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(detail);
    // With stretch 1 the texts take the spare width, and the button keeps its natural size.
    row->addLayout(texts, 1);
    auto* connect = new QPushButton(QStringLiteral("Connect API key"));
    connect->setObjectName(QStringLiteral("connectAPIKey"));
    // The connection uses `notice` as its context, so it ends when the notice is destroyed. `c` is
    // held by reference and must outlive the notice. An unset onSignIn makes the click do nothing.
    QObject::connect(connect, &QPushButton::clicked, notice, [&c] {
        if (c.onSignIn) c.onSignIn();
    });
    row->addWidget(connect, 0, Qt::AlignVCenter);
    return notice;
}

QWidget* neutralNote() {
    auto* note = new QLabel(QStringLiteral("A randomized MAC is a privacy signal. Device types and possible vendors are "
                                           "identification hints, not verified identities."));
    note->setObjectName(QStringLiteral("neutralNote"));
    note->setWordWrap(true);
    note->setProperty("importance", "low");
    return note;
}

}  // namespace

QWidget* buildAccountNotice(Controller& c) {
    auto* stack = new QWidget;
    auto* column = newTightColumn(stack);
    // Stored before being placed in the column, so the controller holds both widgets before the
    // refresh below.
    c.noKeyNotice = noKeyNotice(c);
    c.neutralNote = neutralNote();
    column->addWidget(c.noKeyNotice);
    column->addWidget(c.neutralNote);
    c.refreshNoKeyNotice();
    return stack;
}

}  // namespace qv::ui
