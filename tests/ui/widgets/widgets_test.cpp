/*
 * Unit tests for the shared widgets: tooltip text, theme-following surfaces and text, the progress
 * bar's fill geometry and animation, table corner radii, the stacking layouts, badge pills,
 * identity cells and the two selection controls. Most checks read a rendered pixel through pixel()
 * or compare size hints and geometries with numbers derived from margins and minimum sizes. The
 * theme variant is application-wide state, so a test that switches it sets Light back before it
 * ends.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>

#include "theme/brand.h"
#include "ui/widgets/badge_cell_layout.h"
#include "ui/widgets/badge_pill.h"
#include "ui/widgets/corner_radii.h"
#include "ui/widgets/device_kind_icon.h"
#include "ui/widgets/embedded_progress.h"
#include "ui/widgets/fixed_width_layout.h"
#include "ui/widgets/glyph_tile.h"
#include "ui/widgets/identity_cell.h"
#include "ui/widgets/inset_layout.h"
#include "ui/widgets/option_card_list.h"
#include "ui/widgets/plain_tool_tip.h"
#include "ui/widgets/segmented_control.h"
#include "ui/widgets/status_hover_target.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {
namespace {

// grab() renders the widget into a pixmap even when it is not shown, so colours can be checked
// without showing anything.
QColor pixel(QWidget& w, QPoint at) { return w.grab().toImage().pixelColor(at); }

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Returning false lets the paint event still reach the widget; the filter only counts.
        return false;
    }
};

TEST(PlainToolTip, ShowsTextAsWrittenEvenWhenItLooksLikeMarkup) {
    for (const QString& text : {QStringLiteral("Home Wi-Fi  |  10.0.0.0/24"), QStringLiteral("<b>Guest</b> & <img src=x>"),
                                QStringLiteral("<qt>apiclient: HTTP 500</qt>")}) {
        const QString tip = plainToolTip(text);
        QTextDocument shown;
        // Decides as a tooltip does, through Qt::mightBeRichText, so each sample must come back
        // character for character whether or not plainToolTip had to escape it.
        if (Qt::mightBeRichText(tip)) shown.setHtml(tip);
        else shown.setPlainText(tip);
        EXPECT_EQ(shown.toPlainText(), text);
    }
}

TEST(ThemedSurface, FollowsALiveVariantSwitch) {
    theme::applyVariant(*qApp, theme::Variant::Light);
    ThemedSurface surface("quorvalanPositiveSurface");
    surface.resize(40, 20);
    // Read from a grab before show(), so this pixel reflects the Light variant applied just above.
    EXPECT_EQ(pixel(surface, {20, 10}), QColor(0xEA, 0xF5, 0xEE));
    surface.show();
    PaintCounter counter;
    surface.installEventFilter(&counter);
    // Flushes the paints that showing triggers, so the count taken next grows only if the variant
    // switch itself causes a repaint.
    QCoreApplication::processEvents();
    const int before = counter.paints;
    theme::applyVariant(*qApp, theme::Variant::Dark);
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, before) << "a shown widget repaints by itself";
    EXPECT_EQ(pixel(surface, {20, 10}), QColor(0x19, 0x37, 0x2D));
    // Restores Light because the variant is application-wide state that later tests read.
    theme::applyVariant(*qApp, theme::Variant::Light);
}

TEST(ThemedSurface, DrawsAnOutlineOnlyWithAStrokeName) {
    ThemedSurface surface("inputBackground");
    surface.resize(40, 20);
    // An empty stroke name draws no outline even with width 3, so the left-edge pixel keeps the
    // fill colour.
    surface.setStroke({}, 3);
    EXPECT_EQ(pixel(surface, {0, 10}), theme::color("inputBackground"));
    surface.setStroke("primary", 3);
    EXPECT_EQ(pixel(surface, {0, 10}), theme::color("primary"));
}

TEST(ThemedText, NeedsATextSizeToShowAnything) {
    ThemedText none(QStringLiteral("Hello"), "foreground", 0);
    EXPECT_EQ(none.sizeHint(), QSize(0, 0));
    ThemedText sized(QStringLiteral("Hello"), "foreground", 14);
    EXPECT_GT(sized.sizeHint().width(), 20);
    EXPECT_GT(sized.sizeHint().height(), 10);
    sized.setElided(true);
    // Elided text reports a zero minimum width so a layout may shrink it below the full text.
    EXPECT_EQ(sized.minimumSizeHint().width(), 0);
}

TEST(FillGeometry, DeterminateAndIndeterminateBands) {
    struct Case {
        qreal value;
        bool indeterminate;
        qreal offset;
        FillGeometry expected;
    };
    // Bar width is 200 in every case. Determinate 0.25 gives start 0 and width 0.25 × 200 = 50.
    // The indeterminate band has zero width at offset 0 and at offset 1, where it starts at 200.
    // It is 70 wide from 65 at offset 0.5, and is cut to start at 0 with width 27 at offset 0.1.
    const Case cases[] = {
        {0.25, false, 0, {0, 50}},
        {0, true, 0, {0, 0}},
        {0, true, 0.5, {65, 70}},
        {0, true, 1, {200, 0}},
        {0, true, 0.1, {0, 27}},
    };
    for (const Case& k : cases) {
        const FillGeometry g = fillGeometry(200, k.value, k.indeterminate, k.offset);
        EXPECT_NEAR(g.start, k.expected.start, 1e-9) << k.offset;
        EXPECT_NEAR(g.width, k.expected.width, 1e-9) << k.offset;
    }
}

TEST(EmbeddedProgress, ClampsAndStopsTheBandFirst) {
    EmbeddedProgress bar;
    bar.setValue(-0.3);
    EXPECT_EQ(bar.value(), 0);
    bar.startIndeterminate();
    const QVariantAnimation* anim = bar.animation();
    ASSERT_NE(anim, nullptr);
    // A second start must reuse the running animation rather than create another.
    bar.startIndeterminate();
    EXPECT_EQ(bar.animation(), anim) << "one animation only";
    EXPECT_TRUE(bar.isIndeterminate());
    // setValue clamps to 1, stops the indeterminate band and resets its offset to 0.
    bar.setValue(1.7);
    EXPECT_EQ(bar.value(), 1);
    EXPECT_EQ(bar.animation(), nullptr);
    EXPECT_FALSE(bar.isIndeterminate());
    EXPECT_EQ(bar.offset(), 0);

    bar.resize(200, 40);
    // At value 1 the fill reaches x = 190 of 200; at 0.5 it stops near x = 100, so the same point
    // shows the track.
    EXPECT_EQ(pixel(bar, {190, 20}), theme::color("quorvalanScanProgressFill"));
    bar.setValue(0.5);
    EXPECT_EQ(pixel(bar, {190, 20}), theme::color("quorvalanScanProgressTrack"));
    bar.show();
    bar.hideBar();
    EXPECT_FALSE(bar.isVisible());
}

TEST(TableCornerRadii, RoundsOnlyTheTablesOuterCorners) {
    const qreal r = 10;
    struct Case {
        int column;
        bool header, lastRow;
        CornerRadii expected;
    };
    // Expected radii are listed top-left, top-right, bottom-left, bottom-right, and 5 is passed as
    // the second argument, which makes column 5 the rightmost. Header cells in columns 0 and 5
    // round one top corner, and last-row cells in those columns round one bottom corner. Inner
    // columns and middle rows get none.
    const Case cases[] = {
        {0, false, true, {0, 0, r, 0}},  {5, false, true, {0, 0, 0, r}}, {0, false, false, {}},
        {3, false, true, {}},            {0, true, false, {r, 0, 0, 0}}, {5, true, false, {0, r, 0, 0}},
        {2, true, false, {}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(tableCornerRadii(k.column, 5, k.header, k.lastRow), k.expected)
            << "column " << k.column << (k.header ? " header" : "");
    }
}

TEST(StackingLayouts, PlaceTheirItemsAsDocumented) {
    QWidget host;
    auto* back = new QWidget;
    auto* front = new QWidget;
    front->setMinimumSize(50, 20);
    auto* inset = new InsetLayout(8, 3, &host);
    inset->addWidget(back);
    inset->addWidget(front);
    // The front widget's 50×20 minimum plus 8 on each side and 3 above and below gives 66×26.
    EXPECT_EQ(inset->minimumSize(), QSize(66, 26));
    inset->setGeometry(QRect(0, 0, 100, 40));
    // The back widget fills the whole rectangle while the front one is inset: 100 − 2×8 = 84 wide
    // and 40 − 2×3 = 34 high.
    EXPECT_EQ(back->geometry(), QRect(0, 0, 100, 40));
    EXPECT_EQ(front->geometry(), QRect(8, 3, 84, 34));
    // An empty inset layout still needs its margins: 2×8 by 2×3.
    EXPECT_EQ(InsetLayout(8, 3).minimumSize(), QSize(16, 6));

    QWidget cellHost;
    auto* pill = new QWidget;
    pill->setMinimumSize(40, 18);
    auto* cell = new BadgeCellLayout(&cellHost);
    cell->addWidget(pill);
    cell->setGeometry(QRect(0, 0, 120, 40));
    // The pill keeps its 40×18 minimum at x 0 and is centred vertically: (40 − 18) / 2 = 11.
    EXPECT_EQ(pill->geometry(), QRect(0, 11, 40, 18));

    QWidget columnHost;
    auto* tall = new QWidget;
    tall->setMinimumSize(10, 300);
    auto* column = new FixedWidthLayout(208, &columnHost);
    column->addWidget(tall);
    // Width is fixed at 208 whatever the child asks, while the height comes from the child's 300
    // minimum.
    EXPECT_EQ(column->minimumSize(), QSize(208, 300));
    column->setGeometry(QRect(0, 0, 500, 600));
    // Given 500×600, the child is held to 208 wide but stretched to the full 600 high.
    EXPECT_EQ(tall->geometry(), QRect(0, 0, 208, 600));
}

TEST(BadgePill, ColoursByToneWithNeutralForUnknownTones) {
    struct Case {
        int tone;
        const char* text;
        const char* surface;
    };
    // Tones 0 and 5 both fall back to the neutral placeholder text on the menu background.
    const Case cases[] = {
        {0, "placeholder", "menuBackground"},
        {1, "quorvalanPositiveText", "quorvalanPositiveSurface"},
        {2, "quorvalanUncertainText", "quorvalanUncertainSurface"},
        {5, "placeholder", "menuBackground"},
    };
    for (const Case& k : cases) {
        BadgePill pill(QStringLiteral("Known"), k.tone);
        EXPECT_EQ(pill.label()->colorName(), k.text) << k.tone;
        EXPECT_EQ(pill.surface()->fillName(), k.surface) << k.tone;
        // The pill adds 16 by 6 of padding around its label's minimum size.
        EXPECT_EQ(pill.minimumSizeHint(), pill.label()->minimumSizeHint() + QSize(16, 6));
    }
}

TEST(IdentityCell, ShowsTheGlyphOfTheDeviceKind) {
    EXPECT_EQ(deviceKindIcon(deviceKindComputer), QStringLiteral("computer"));
    EXPECT_EQ(deviceKindIcon(deviceKindMobile), QStringLiteral("device-mobile"));
    EXPECT_EQ(deviceKindIcon(deviceKindTablet), QStringLiteral("device-tablet"));
    EXPECT_EQ(deviceKindIcon(deviceKindSmart), QStringLiteral("device-smart"));
    // An unknown kind such as 9 falls back to the computer glyph, which is also what a fresh cell
    // shows.
    EXPECT_EQ(deviceKindIcon(9), QStringLiteral("computer"));

    IdentityCell cell;
    EXPECT_EQ(cell.tile()->glyph(), QStringLiteral("computer"));
    cell.setIdentity(QStringLiteral("Living room TV"), QStringLiteral("192.168.1.20"), deviceKindSmart);
    EXPECT_EQ(cell.tile()->glyph(), QStringLiteral("device-smart"));
    EXPECT_EQ(cell.nameLabel()->text(), QStringLiteral("Living room TV"));
    EXPECT_EQ(cell.subtitleLabel()->text(), QStringLiteral("192.168.1.20"));
}

TEST(SegmentedControl, ReportsOnlyRealChanges) {
    QList<int> changes;
    SegmentedControl control({"System", "Light", "Dark"}, 0, [&](int i) { changes << i; });
    // Clicking the segment that is already selected reports nothing.
    control.button(0)->click();
    EXPECT_TRUE(changes.isEmpty());
    control.button(2)->click();
    EXPECT_EQ(changes, QList<int>{2});
    // The selected segment is styled through the importance property: medium when selected, low
    // otherwise.
    EXPECT_EQ(control.button(2)->property("importance").toString(), QStringLiteral("medium"));
    EXPECT_EQ(control.button(0)->property("importance").toString(), QStringLiteral("low"));
    // An out-of-range index is ignored, so the selection stays at 2.
    control.setSelected(7);
    EXPECT_EQ(control.selected(), 2);
    control.setSelected(1);
    EXPECT_EQ(control.selected(), 1);
    EXPECT_EQ(changes, QList<int>{2}) << "setSelected does not report";
}

TEST(OptionCardList, ReportsOnlyRealChanges) {
    QList<int> changes;
    OptionCardList list({{"Standard", "ICMP sweep"}, {"Advanced", "Adds ARP"}}, 0, [&](int i) { changes << i; });
    // Clicking the card that is already selected reports nothing; clicking another reports its
    // index once and moves the selected state.
    list.card(0)->click();
    EXPECT_TRUE(changes.isEmpty());
    list.card(1)->click();
    EXPECT_EQ(changes, QList<int>{1});
    EXPECT_EQ(list.selected(), 1);
    EXPECT_FALSE(list.card(0)->isSelected());
    EXPECT_TRUE(list.card(1)->isSelected());
}

TEST(StatusHoverTarget, ShowsTheFullTextOnlyWhenThereIsOne) {
    QWidget window;
    window.resize(600, 300);
    auto* target = new StatusHoverTarget(&window, &window);
    target->setGeometry(400, 200, 150, 20);
    window.show();
    const auto enter = [&] {
        QEnterEvent event(QPointF(10, 10), QPointF(410, 210), target->mapToGlobal(QPointF(10, 10)));
        QApplication::sendEvent(target, &event);
    };
    enter();
    // Without a full text, entering the target creates no tooltip.
    EXPECT_EQ(target->tooltip(), nullptr);

    target->setFullText(QStringLiteral("Could not detect your network: no route"));
    enter();
    ASSERT_NE(target->tooltip(), nullptr);
    EXPECT_EQ(target->tooltip()->width(), 340);
    // The tooltip is 340 wide and sits 300 left of and 20 below the entry point 410,210 in window
    // coordinates.
    EXPECT_EQ(target->tooltip()->pos(), QPoint(410 - 300, 210 + 20));

    // A text of several lines keeps all of them once the style sheet's
    // padding and border apply.
    target->setFullText(
        QStringLiteral("Found 14 devices on 192.168.1.0/24 in 12s; 3 did not answer the lookup. ").repeated(4));
    enter();
    ASSERT_NE(target->tooltip(), nullptr);
    const QLabel* tip = target->tooltip();
    // The height must equal heightForWidth(340) so that no wrapped line is clipped.
    EXPECT_EQ(tip->height(), tip->heightForWidth(340));

    // Clearing the text removes the tooltip at once, without another enter event.
    target->setFullText({});
    EXPECT_EQ(target->tooltip(), nullptr);
}

}  // namespace
}  // namespace qv::ui
