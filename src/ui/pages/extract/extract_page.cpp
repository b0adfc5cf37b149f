/*
 * Builds the extract page: a fixed-height top with the titles, the input card (entry,
 * where-the-text-goes notice, status line, Clear and Extract buttons, progress slot) and the
 * results header with search, filter and Export, above a stacked body that switches between an
 * empty state and the results table. The model keeps every result; the search text and the filter
 * index go through exports::visibleResults to pick the rows shown, and each change of either
 * re-applies it. The notice depends only on whether the stored API key is empty and is set again
 * whenever the page shows. Status texts are shown shortened, with a tooltip and a full accessible
 * name, and each one is announced.
 */
#include "ui/pages/extract/extract_page.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "export/extract_filter.h"
#include "settings/settings.h"
#include "export/format.h"
#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/delegates/badge_delegate.h"
#include "ui/delegates/card_cell_delegate.h"
#include "ui/dialogs/export_chooser.h"
#include "ui/pages/extract/extract_model.h"
#include "ui/pages/overview/placeholder_state.h"
#include "ui/pages/overview/results_table.h"
#include "ui/widgets/embedded_progress.h"
#include "ui/widgets/importance.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/widgets/table_card_frame.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/tight_column.h"
#include "ui/widgets/utf8_text.h"
#include "ui/widgets/wrapped_label.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"
#include "ui/widgets/plain_tool_tip.h"
#include "ui/widgets/network_text.h"
#include "ui/widgets/announcer.h"

namespace qv::ui {
namespace {

// Fixed widths, in pixels, of the search entry and the filter box.
constexpr int kSearchWidth = 200;
constexpr int kFilterWidth = 180;
// The entry's height in text lines, turned into pixels by entryHeight.
constexpr int kInputLines = 5;
constexpr int kRowHeight = 44;
// Used for both the bar and its slot, so a hidden bar leaves exactly its own room.
constexpr int kProgressHeight = 6;

// The theme's padding, truncated to an int; most spacing on the page is a multiple of it.
int padding() { return static_cast<int>(theme::size("padding")); }

// Tall enough for `lines` lines of the entry's font, with its frame and padding.
int entryHeight(QPlainTextEdit& entry, int lines) {
    // The style sheet's border and padding count only once it is applied.
    entry.ensurePolished();
    // For example, a line spacing of 18 with five lines, a document margin of 4 and a frame width
    // of 1 gives 90 + 8 + 2 = 100 pixels.
    const int text = entry.fontMetrics().lineSpacing() * lines;
    const int margins = static_cast<int>(2 * entry.document()->documentMargin());
    return text + margins + 2 * entry.frameWidth();
}

}  // namespace

// buildTop and buildBody create every member widget; body_ and emptyState_ exist only after
// buildBody, so the page starts on the empty state only once it has run.
ExtractPage::ExtractPage(Controller& c, QWidget* parent) : QWidget(parent), c_(c) {
    setAccessibleName(QStringLiteral("Extract MACs"));
    QVBoxLayout* layout = newTightColumn(this, 0);
    const int pad = padding();
    // The overview's margins, so that the pages line up when switching.
    layout->setContentsMargins(pad * 3, pad * 3, pad * 3, pad * 2);
    layout->addWidget(buildTop());
    layout->addWidget(buildBody(), 1);
    body_->setCurrentWidget(emptyState_);
}

ExtractPage::~ExtractPage() { run_.cancel(); }

// The full result list, not only the rows the search and filter leave visible.
const std::vector<apiclient::Result>& ExtractPage::results() const { return model_->results(); }

QWidget* ExtractPage::shownBody() const { return body_->currentWidget(); }

QString ExtractPage::noticeText() const {
    // The notice depends only on whether the stored key is empty; any key at all gives the service
    // wording.
    if (c_.store->APIKey().empty()) {
        return QStringLiteral("This text stays on this computer: its MAC addresses are looked up in the IEEE registry "
                              "installed here.");
    }
    return QStringLiteral("This text is sent to your configured API service for extraction and lookup.");
}

void ExtractPage::showEvent(QShowEvent* event) {
    notice_->setText(noticeText());
    QWidget::showEvent(event);
}

QWidget* ExtractPage::buildTop() {
    auto* top = new QWidget;
    // Always whole: the body below scrolls or shrinks instead, so that the
    // controls do not shift when the body changes.
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Children of the top are spaced by one padding, with the fixed spacers below adding to it.
    QVBoxLayout* stack = newTightColumn(top, padding());
    stack->addWidget(newThemedText(QStringLiteral("Extract MACs"), "foreground", 30, theme::FontResource::BricolageBold));
    stack->addWidget(newThemedText(QStringLiteral("Turn network output into a clean list of identified addresses."),
                                   "placeholder", 13, theme::FontResource::PublicSansMedium));
    stack->addItem(layoutSpacer(18));
    stack->addWidget(buildInputCard());
    stack->addItem(layoutSpacer(18));
    stack->addWidget(buildResultsHeader());
    stack->addItem(layoutSpacer(8));
    return top;
}

QWidget* ExtractPage::buildInputCard() {
    auto* card = new QWidget;
    card->setAccessibleName(QStringLiteral("Paste network text"));
    // The surface and the content share one grid cell, the surface behind.
    auto* cell = new QGridLayout(card);
    cell->setContentsMargins(0, 0, 0, 0);
    // The surface paints the card's background, border and rounded corners behind the content.
    auto* surface = new ThemedSurface("inputBackground");
    surface->setStroke("inputBorder", 1);
    surface->setCornerRadius(theme::size("cardRadius"));
    cell->addWidget(surface, 0, 0);
    auto* content = new QWidget;
    // Added to the same cell after the surface, so the content lies above it.
    cell->addWidget(content, 0, 0);
    // With a padding of 8 the rows sit 8 apart and, from the margins below, 16 in from the sides,
    // 12 from the top and 4 from the bottom; integer division rounds down, so a padding of 5 gives
    // 7 and 2.
    QVBoxLayout* rows = newTightColumn(content, padding());
    // The bottom is the progress bar's room.
    rows->setContentsMargins(padding() * 2, padding() * 3 / 2, padding() * 2, padding() / 2);
    auto* heading = newThemedText(QStringLiteral("Paste network text"), "foreground", 18, theme::FontResource::BricolageBold);
    rows->addWidget(heading);
    rows->addWidget(newThemedText(QStringLiteral("ARP output, DHCP leases, or logs containing MAC addresses."),
                                  "placeholder", 12, theme::FontResource::PublicSansMedium));

    input_ = new QPlainTextEdit;
    input_->setPlaceholderText(QStringLiteral("Paste text containing MAC addresses…"));
    input_->setAccessibleName(QStringLiteral("Network text"));
    // Long lines wrap at the widget's width instead of scrolling sideways.
    input_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tab moves on, so the keyboard can leave the entry.
    input_->setTabChangesFocus(true);
    // The height is fixed, so the entry never grows with its content; text beyond five lines
    // scrolls inside it.
    input_->setFixedHeight(entryHeight(*input_, kInputLines));
    rows->addWidget(input_);

    // Built with the current wording; showEvent sets it again each time the page appears.
    notice_ = newWrappedLabel(noticeText());
    notice_->setProperty("importance", "low");
    rows->addWidget(notice_);
    rows->addItem(layoutSpacer(4));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(padding());
    status_ = newWrappedLabel(QStringLiteral("Ready to extract"));
    status_->setTextFormat(Qt::PlainText);  // error texts come from the service
    status_->setAccessibleDescription(QStringLiteral("Extraction status"));
    status_->setProperty("importance", "normal");
    // Stretch 1 lets the status take the spare width and keeps the buttons at the right.
    actions->addWidget(status_, 1);
    clearBtn_ = new QPushButton(QStringLiteral("Clear"));
    setImportance(clearBtn_, "low");
    // The lambdas use the page as their context, so the connections end when the page is
    // destroyed.
    connect(clearBtn_, &QPushButton::clicked, this, [this] { clear(); });
    extractBtn_ = new QPushButton(theme::icon(QStringLiteral("search")), QStringLiteral("Extract and look up"));
    setImportance(extractBtn_, "high");
    connect(extractBtn_, &QPushButton::clicked, this, [this] { extract(); });
    actions->addWidget(clearBtn_);
    actions->addWidget(extractBtn_);
    rows->addLayout(actions);

    // The bar's room stays when it hides, so the card never jumps.
    auto* progressSlot = new QWidget;
    progressSlot->setFixedHeight(kProgressHeight);
    auto* slotLayout = new QVBoxLayout(progressSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    progress_ = new EmbeddedProgress;
    progress_->setAccessibleName(QStringLiteral("Extracting"));
    progress_->setFixedHeight(kProgressHeight);
    // The bar starts hidden, while its slot keeps the fixed height.
    progress_->hideBar();
    slotLayout->addWidget(progress_);
    rows->addWidget(progressSlot);
    return card;
}

QWidget* ExtractPage::buildResultsHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(padding());
    row->addWidget(newThemedText(QStringLiteral("Results"), "foreground", 22, theme::FontResource::BricolageBold), 1,
                   Qt::AlignVCenter);

    search_ = new QLineEdit;
    search_->setPlaceholderText(QStringLiteral("Filter results…"));
    search_->setAccessibleName(QStringLiteral("Filter results"));
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(kSearchWidth);
    // Each keystroke, the clear button included, recomputes the visible rows.
    connect(search_, &QLineEdit::textChanged, this, [this] { refreshTable(); });
    row->addWidget(search_);

    filter_ = new QComboBox;
    filter_->setAccessibleName(QStringLiteral("Result filter"));
    filter_->setPlaceholderText(QStringLiteral("(Select one)"));
    // One item per label, in order; refreshTable passes the box's current index, so a label's
    // position is the filter number that visibleResults receives.
    for (std::string_view label : exports::extractFilterLabels) filter_->addItem(utf8Text(label));
    // Index 0 is chosen at once, so a filter is always set and the placeholder appears only if the
    // index becomes -1.
    filter_->setCurrentIndex(0);
    filter_->setFixedWidth(kFilterWidth);
    // Matches the search entry's height so the header row lines up.
    filter_->setFixedHeight(search_->minimumSizeHint().height());
    connect(filter_, &QComboBox::currentIndexChanged, this, [this] { refreshTable(); });
    row->addWidget(filter_);

    exportBtn_ = new QPushButton(theme::icon(QStringLiteral("save")), QStringLiteral("Export"));
    connect(exportBtn_, &QPushButton::clicked, this, [this] {
        // The chooser gets the number of visible rows and the format list; its callback passes an
        // index into exportFormats on to exportResults.
        showExportChooser(c_.window, model_->rowCount(), exports::exportFormats,
                          [this](int format) { exportResults(format); });
    });
    row->addWidget(exportBtn_);
    return header;
}

QWidget* ExtractPage::buildBody() {
    body_ = new QStackedWidget;
    emptyState_ = buildPlaceholderState(QStringLiteral("search"), QStringLiteral("Clean results, without the log noise"),
                                        QStringLiteral("Unique MAC addresses and their lookup results will appear here."),
                                        {});
    body_->addWidget(emptyState_);

    // The view gets the columns' width shares from the model's static table.
    auto* table = new ResultsTableView(ExtractModel::tableColumns());
    table->setAccessibleName(QStringLiteral("Extracted addresses"));
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table_ = table;
    // The model's parent is the table, so it is deleted with the view.
    model_ = new ExtractModel(table);
    table->setModel(model_);
    // Every column is drawn as a card cell except Status, whose badge delegate reads
    // BadgeToneRole.
    table->setItemDelegate(new CardCellDelegate(table));
    table->setItemDelegateForColumn(ExtractModel::colStatus, new BadgeDelegate(table));
    // A double click or Enter on a row opens its details.
    connect(table, &QTableView::activated, this, [this](const QModelIndex& index) { showDetails(index.row()); });
    // The frame wraps the table, and the stack shows the frame rather than the bare view.
    resultsCard_ = new TableCardFrame(table);
    body_->addWidget(resultsCard_);
    return body_;
}

void ExtractPage::setStatus(const QString& text, const char* importance) {
    // The service's error texts have no length limit: the line shows their
    // start, the tooltip a few lines more and a screen reader the whole text.
    constexpr int kShownChars = 300;
    // A 250-character text is shown as is with no tooltip; a 1,000-character one shows its first
    // 300 characters on the line, more in the tooltip, and all of it to a screen reader.
    status_->setText(networkParagraph(text, kShownChars));
    // An empty tooltip removes one left by an earlier, longer status.
    status_->setToolTip(text.size() > kShownChars ? plainToolTip(networkParagraph(text, kPopupChars)) : QString());
    status_->setAccessibleName(networkText(text));
    // The importance property picks the status line's style.
    setImportance(status_, importance);
    // Each status answers something the user did.
    announce(status_, status_->accessibleName());
}

void ExtractPage::refreshTable() {
    // Always recomputed from the full list, so narrowing and widening the search both work; the
    // model resets and the view starts over.
    model_->setVisible(exports::visibleResults(model_->results(), search_->text().toStdString(), filter_->currentIndex()));
}

// Created without a parent widget; the window takes it into its own layout.
ExtractPage* buildExtractPage(Controller& c) { return new ExtractPage(c); }

}  // namespace qv::ui
