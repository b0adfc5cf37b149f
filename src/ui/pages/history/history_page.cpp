/*
 * Builds the history page: a fixed-width scrolling column of snapshot cards on the left and, on
 * the right, a stack that switches between an empty state and a detail panel with heading, subnet
 * line, Copy button and the saved devices table. refresh loads all entries from the history store
 * on a background thread and posts them back to the interface thread, where a counter drops every
 * answer but the latest. showEntries keeps the user's pick by its time and subnet, rebuilds the
 * cards and the tab order, and shows the chosen snapshot; card clicks and arrow steps reach
 * showSnapshot through select and step. Context menus on the table go through eventFilter, and
 * clearing asks for confirmation, then refreshes once the store answers.
 */
#include "ui/pages/history/history_page.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <utility>

#include "rows/words.h"
#include "settings/settings.h"
#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/delegates/arrow_delegate.h"
#include "ui/delegates/card_cell_delegate.h"
#include "ui/delegates/identity_delegate.h"
#include "names/store.h"
#include "ui/pages/history/history_devices_model.h"
#include "ui/pages/history/history_row_menu.h"
#include "ui/pages/history/history_texts.h"
#include "ui/pages/history/snapshot_item.h"
#include "ui/pages/overview/placeholder_state.h"
#include "ui/pages/overview/results_table.h"
#include "ui/widgets/badge_pill.h"
#include "ui/widgets/badge_tone.h"
#include "ui/widgets/importance.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/widgets/table_card_frame.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/tight_column.h"
#include "ui/window/device_names.h"
#include "ui/widgets/plain_tool_tip.h"
#include "ui/widgets/utf8_text.h"
#include "ui/window/controller.h"
#include "ui/window/background.h"
#include "ui/window/post.h"
#include "ui/window/row_actions.h"
#include "ui/widgets/network_text.h"

namespace qv::ui {
namespace {

// The snapshot column's fixed width in pixels.
constexpr int kSnapshotColumnWidth = 235;

}  // namespace

// Builds only the widgets; the entries arrive with refresh, which buildHistoryPage calls once the
// page exists.
HistoryPage::HistoryPage(Controller& c, HistoryClock clock, std::shared_ptr<DeviceNames> names, QWidget* parent)
    : QWidget(parent), c_(c), clock_(std::move(clock)), names_(std::move(names)) {
    setAccessibleName(QStringLiteral("Scan history"));
    auto* page = new QVBoxLayout(this);
    // The same inset as the other pages, so the titles stay put when switching.
    const int padding = static_cast<int>(theme::size("padding"));
    // Three paddings on three sides and two at the bottom, as on the extract page.
    page->setContentsMargins(padding * 3, padding * 3, padding * 3, padding * 2);
    page->setSpacing(0);
    page->addWidget(buildHeader());
    page->addItem(layoutSpacer(18));

    auto* body = new QHBoxLayout;
    body->setSpacing(padding * 2);
    body->addWidget(buildSnapshotColumn());
    body_ = new QStackedWidget;
    emptyState_ = buildPlaceholderState(QStringLiteral("history"), QStringLiteral("No saved scans"),
                                        QStringLiteral("Completed and stopped scans are saved automatically."), {});
    body_->addWidget(emptyState_);
    body_->addWidget(buildDetailPanel());
    body_->setCurrentWidget(emptyState_);
    body->addWidget(body_, 1);
    page->addLayout(body, 1);
}

QWidget* HistoryPage::buildHeader() {
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* titles = newTightColumn(nullptr, 2);
    titles->addWidget(newThemedText(QStringLiteral("Scan history"), "foreground", 30, theme::FontResource::BricolageBold));
    titles->addWidget(newThemedText(QStringLiteral("Saved locally · Your 20 most recent scans"), "placeholder", 13,
                                    theme::FontResource::PublicSansMedium));
    row->addLayout(titles, 1);
    clearBtn_ = new QPushButton(QStringLiteral("Clear history"));
    setImportance(clearBtn_, "low");
    connect(clearBtn_, &QPushButton::clicked, this, [this] { clearHistory(); });
    row->addWidget(clearBtn_, 0, Qt::AlignTop);
    return header;
}

QWidget* HistoryPage::buildSnapshotColumn() {
    auto* list = new QWidget;
    list->setAccessibleName(QStringLiteral("Saved scans"));
    // The stretch goes in first, and rebuildSnapshotList inserts each card before it, so the cards
    // gather at the top.
    snapshotList_ = newTightColumn(list, static_cast<int>(theme::size("padding")));
    snapshotList_->addStretch(1);
    snapshotScroll_ = new QScrollArea;
    snapshotScroll_->setWidgetResizable(true);
    snapshotScroll_->setFrameShape(QFrame::NoFrame);
    // The cards fit the column's width, so there is no sideways scrolling.
    snapshotScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    snapshotScroll_->setFixedWidth(kSnapshotColumnWidth);
    snapshotScroll_->setWidget(list);
    // The cards take focus, not the scroll area, so Tab does not stop on the area itself.
    snapshotScroll_->setFocusPolicy(Qt::NoFocus);
    // Both stay transparent so the page background shows between the cards.
    snapshotScroll_->viewport()->setAutoFillBackground(false);
    list->setAutoFillBackground(false);
    return snapshotScroll_;
}

QWidget* HistoryPage::buildDetailPanel() {
    detailPanel_ = new QWidget;
    auto* panel = newTightColumn(detailPanel_);

    auto* header = new QHBoxLayout;
    auto* texts = newTightColumn(nullptr);
    auto* badgeRow = new QHBoxLayout;
    badgeRow->addWidget(new BadgePill(QStringLiteral("Saved snapshot"), badgeNeutral));
    badgeRow->addStretch(1);
    texts->addLayout(badgeRow);
    texts->addItem(layoutSpacer(4));
    heading_ = newThemedText({}, "foreground", 20, theme::FontResource::BricolageBold);
    // A long heading is cut with an ellipsis instead of widening the panel.
    heading_->setElided(true);
    texts->addWidget(heading_);
    subnetLine_ = newThemedText({}, "placeholder", 12, theme::FontResource::IBMPlexMonoMedium);
    // A long network name gives way in the middle, so the subnet stays in view.
    subnetLine_->setElided(true, Qt::ElideMiddle);
    texts->addWidget(subnetLine_);
    header->addLayout(texts, 1);
    copyBtn_ = new QPushButton(theme::icon(QStringLiteral("contentCopy")), QStringLiteral("Copy results"));
    connect(copyBtn_, &QPushButton::clicked, this, [this] { copyResults(); });
    header->addWidget(copyBtn_, 0, Qt::AlignTop);
    panel->addLayout(header);
    panel->addItem(layoutSpacer(18));
    panel->addWidget(buildTable(), 1);
    panel->addItem(layoutSpacer(8));
    auto* note = new QLabel(QStringLiteral("Historical results do not indicate current connectivity."));
    setImportance(note, "low");
    panel->addWidget(note);
    return detailPanel_;
}

QWidget* HistoryPage::buildTable() {
    auto* table = new ResultsTableView(HistoryDevicesModel::tableColumns());
    table->setAccessibleName(QStringLiteral("Saved devices"));
    table_ = table;
    model_ = new HistoryDevicesModel(table);
    // Without a name store no lookup is set, and the device column shows computed headlines only.
    if (names_) {
        model_->setNameOf([store = names_.get()](std::string_view mac) {
            const names::DeviceName* given = store->find(mac);
            // A MAC with no stored name gives an empty string.
            return given ? given->Name : std::string();
        });
        // A name given anywhere shows here at once.
        connect(names_.get(), &DeviceNames::changed, model_, &HistoryDevicesModel::namesChanged);
    }
    table->setModel(model_);
    table->setItemDelegate(new CardCellDelegate(table));
    table->setItemDelegateForColumn(HistoryDevicesModel::historyColDevice, new IdentityDelegate(table));
    table->setItemDelegateForColumn(HistoryDevicesModel::historyColArrow, new ArrowDelegate(table));
    // A single click opens details only on the arrow column; other cells just select.
    connect(table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == HistoryDevicesModel::historyColArrow) openDetails(index.row());
    });
    // Enter and a double click.
    connect(table, &QTableView::activated, this, [this](const QModelIndex& index) { openDetails(index.row()); });
    // A secondary click opens the menu of the row under the pointer (none on
    // blank space); the menu key that of the current row.
    table->viewport()->installEventFilter(this);
    table->installEventFilter(this);
    return new TableCardFrame(table);
}

bool HistoryPage::eventFilter(QObject* watched, QEvent* event) {
    // Other events, and events of any other object, go to the usual handling.
    if (event->type() != QEvent::ContextMenu || (watched != table_ && watched != table_->viewport())) {
        return QWidget::eventFilter(watched, event);
    }
    auto* menu = static_cast<QContextMenuEvent*>(event);
    if (menu->reason() == QContextMenuEvent::Mouse) {
        // indexAt takes viewport coordinates, so a position the table itself received is mapped
        // into its viewport; under a 30-pixel header, table y 50 becomes viewport y 20.
        const QPoint at = watched == table_ ? table_->viewport()->mapFrom(table_, menu->pos()) : menu->pos();
        const QModelIndex index = table_->indexAt(at);
        // A click on blank space opens no menu but is still consumed below.
        if (index.isValid()) openRowMenu(index.row(), menu->globalPos());
    } else if (const QModelIndex index = table_->currentIndex(); index.isValid()) {
        // From the keyboard, the menu opens at the bottom-left corner of the current cell, mapped
        // to screen coordinates.
        openRowMenu(index.row(), table_->viewport()->mapToGlobal(table_->visualRect(index).bottomLeft()));
    }
    // Consumed in every case, so the table's own context menu handling never runs.
    return true;
}

void HistoryPage::refresh() {
    // Each call takes a new id; with refreshes 1 and 2 both running, an answer for 1 that arrives
    // after 2 started is dropped.
    const std::uint64_t id = ++refreshId_;
    // The QPointer turns null if the page is deleted before the load finishes.
    runInBackground([store = c_.history, id, page = QPointer<HistoryPage>(this)] {
        // Runs on the background thread, off the interface thread.
        auto entries = store->All();
        postToUi([page, id, entries = std::move(entries)]() mutable {
            // Dropped when the page is gone or a newer refresh has started since.
            if (!page || id != page->refreshId_) return;
            // Records which refresh's entries are on screen.
            page->shownRefresh_ = id;
            page->showEntries(std::move(entries));
        });
    });
}

void HistoryPage::showEntries(std::vector<history::Entry> entries) {
    // A save puts its scan at the top, so the place in the list is no
    // identity: the scan the user picked is found again by its time and
    // subnet. Until they pick one the newest is shown, a new scan included.
    std::optional<std::pair<Timestamp, std::string>> selected;
    // Only an explicit pick that is still a valid index into the old list is carried over.
    if (picked_ && selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(entries_.size())) {
        const history::Entry& shown = entries_[static_cast<std::size_t>(selectedIndex_)];
        selected.emplace(shown.Time, shown.Subnet);
    }
    // The window's focus widget, also while another window is active.
    const QWidget* focused = window()->focusWidget();
    const bool cardHadFocus = std::ranges::any_of(items_, [focused](const QWidget* item) { return item == focused; });
    entries_ = std::move(entries);
    const bool any = !entries_.empty();
    clearBtn_->setEnabled(any);
    // An empty list would only push the empty state off the page's centre.
    snapshotScroll_->setVisible(any);
    if (!any) {
        // With no entries the pick is forgotten, so the next non-empty list starts at the newest
        // again.
        picked_ = false;
        model_->setDevices({});
        body_->setCurrentWidget(emptyState_);
        // Still rebuilt, so the old cards go away.
        rebuildSnapshotList();
        return;
    }
    body_->setCurrentWidget(detailPanel_);
    // Index 0, the newest, unless the earlier pick is found below.
    selectedIndex_ = 0;
    if (selected) {
        const auto same = std::ranges::find_if(entries_, [&](const history::Entry& entry) {
            return entry.Time == selected->first && entry.Subnet == selected->second;
        });
        // If the picked scan was at index 2 and a new save put its scan at the top, it is found at
        // index 3 by time and subnet.
        if (same != entries_.end()) selectedIndex_ = static_cast<int>(same - entries_.begin());
        else picked_ = false;  // gone: the newest again, as before any pick
    }
    // The cards are rebuilt first, marking the chosen one, and showSnapshot then loads its
    // devices.
    rebuildSnapshotList();
    showSnapshot(selectedIndex_);
    if (cardHadFocus) {
        // Always in range here, since the cards were just rebuilt from the same entries.
        HistorySnapshotItem* item = items_[static_cast<std::size_t>(selectedIndex_)];
        item->setFocus(Qt::OtherFocusReason);
        snapshotScroll_->ensureWidgetVisible(item, 0, 0);
    }
}

void HistoryPage::rebuildSnapshotList() {
    for (HistorySnapshotItem* item : items_) {
        // Each old card leaves the layout and hides at once, while its deletion waits for a later
        // turn of the event loop.
        snapshotList_->removeWidget(item);
        item->hide();
        item->deleteLater();
    }
    items_.clear();
    // One time for all cards, so their relative labels agree with one another.
    const Timestamp now = clock_.now();
    // New cards would join the end of the focus chain, after the table.
    QWidget* previous = clearBtn_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const history::Entry& entry = entries_[i];
        const int index = static_cast<int>(i);
        auto* item = new HistorySnapshotItem(historyRelativeLabel(entry.Time, now, clock_.zone), networkText(entry.Subnet),
                                             historySnapshotCaption(entry), index == selectedIndex_);
        // The index is captured by value and stays right until the next rebuild replaces the
        // cards.
        connect(item, &QAbstractButton::clicked, this, [this, index] { select(index); });
        // The card reports a step with a direction, which step adds to its index.
        item->setOnStep([this, index](int direction) { step(index, direction); });
        // Before the stretch that keeps the cards at the top.
        snapshotList_->insertWidget(index, item);
        item->show();  // now, not a turn of the event loop later, so focus can move to it at once
        items_.push_back(item);
        setTabOrder(previous, item);
        previous = item;
    }
    setTabOrder(previous, copyBtn_);
    setTabOrder(copyBtn_, table_);
}

void HistoryPage::step(int from, int direction) {
    // From the first card a step of -1 gives -1 and is ignored, as is a step past the last card.
    const int to = from + direction;
    if (to < 0 || to >= static_cast<int>(items_.size())) return;
    select(to);
    HistorySnapshotItem* item = items_[static_cast<std::size_t>(to)];
    item->setFocus(Qt::OtherFocusReason);
    // Scrolls with no margin so the focused card is just in view.
    snapshotScroll_->ensureWidgetVisible(item, 0, 0);
}

void HistoryPage::select(int index) {
    // Out-of-range indexes are ignored.
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    // Marks the pick, so later refreshes look for this scan instead of showing the newest.
    picked_ = true;
    showSnapshot(index);
}

void HistoryPage::showSnapshot(int index) {
    selectedIndex_ = index;
    const history::Entry& entry = entries_[static_cast<std::size_t>(index)];
    // Passes a copy of the entry's devices; the entry itself is unchanged.
    model_->setDevices(entry.Devices);
    // The heading is worded relative to the time now, in the clock's zone.
    heading_->setText(historyHeadingLabel(entry.Time, clock_.now(), clock_.zone));
    subnetLine_->setText(historySubnetLine(entry));
    // A long network name is cut short on screen.
    subnetLine_->setToolTip(plainToolTip(subnetLine_->text()));
    // Only the card at `index` stays selected.
    for (std::size_t i = 0; i < items_.size(); ++i) items_[i]->setSelected(static_cast<int>(i) == index);
}

void HistoryPage::clearHistory() {
    // A declined confirmation changes nothing.
    if (!c_.confirm(QStringLiteral("Clear saved scan history?"),
                    QStringLiteral("All locally saved scans will be removed. Current scan results are kept."))) {
        return;
    }
    // After the user confirmed, a history that stayed must not pass for
    // cleared: the list changes only once the writer says how it went.
    c_.history->ClearInBackground([page = QPointer<HistoryPage>(this)](const std::expected<void, Error>& cleared) {
        // The store's answer is posted to the interface thread, and the QPointer guards against
        // the page being gone by then.
        postToUi([page, cleared] {
            if (!page) return;
            if (!cleared) {
                // A failed clear shows the store's message; both outcomes then refresh, so the
                // list shows what the store really holds.
                page->c_.showError(QStringLiteral("History not cleared"), utf8Text(cleared.error().message()));
            }
            page->refresh();
        });
    });
}

void HistoryPage::copyResults() {
    const std::vector<history::Device>& devices = model_->devices();
    // Copies every device of the shown snapshot; search and filtering do not apply on this page.
    QGuiApplication::clipboard()->setText(utf8Text(formatHistoryDevices(devices)));
    // The toast names the count in words through rows::pluralDevices.
    c_.showToast(utf8Text(rows::pluralDevices(static_cast<long long>(devices.size()))) +
                 QStringLiteral(" copied to clipboard."));
}

void HistoryPage::openDetails(int row) {
    // A row beyond the devices opens nothing.
    if (const history::Device* device = model_->deviceAt(row)) showHistoryDeviceDetails(c_, *device, names_);
}

void HistoryPage::openRowMenu(int row, QPoint globalPos) {
    if (const history::Device* device = model_->deviceAt(row)) {
        // The row menu gets the store's base URL along with the device and the screen position.
        showHistoryRowMenu(c_, c_.store->BaseURL(), globalPos, *device);
    }
}

HistoryPage* buildHistoryPage(Controller& c, HistoryClock clock, std::shared_ptr<DeviceNames> names) {
    auto* page = new HistoryPage(c, std::move(clock), std::move(names));
    // Loads the entries once at build time; the controller's historyRefresh hook lets other code
    // ask for later reloads.
    page->refresh();
    c.historyRefresh = [page] { page->refresh(); };
    return page;
}

}  // namespace qv::ui
