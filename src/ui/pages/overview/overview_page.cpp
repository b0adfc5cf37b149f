/*
 * Builds the overview page from helpers that each create one section and store its widgets in the
 * shared Controller. It then ties the page to scans. beginScan clears the missing list and bumps a
 * scan number, and showComparison applies a comparison only while that number is current. A
 * NetworkWatch is switched and timed by the WatchPanel and gets its data through callbacks into
 * the controller, the history store and the device names. It reports back through showDevice and
 * addStatusNote, and a note appends to an ended scan's status only while that status is still
 * shown.
 */
#include "ui/pages/overview/overview_page.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <functional>
#include <set>
#include <string>

#include "export/format.h"
#include "presence/comparison.h"
#include "presence/mac_key.h"
#include "presence/network_identity.h"
#include "rows/filter.h"
#include "rows/identity.h"
#include "settings/settings.h"
#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/delegates/badge_delegate.h"
#include "ui/delegates/card_cell_delegate.h"
#include "ui/delegates/identity_delegate.h"
#include "ui/delegates/arrow_delegate.h"
#include "ui/dialogs/export_chooser.h"
#include "ui/pages/overview/account_notice.h"
#include "ui/pages/overview/control_bar.h"
#include "ui/pages/overview/missing_devices.h"
#include "ui/pages/overview/placeholder_state.h"
#include "ui/pages/overview/results_model.h"
#include "ui/pages/overview/results_table.h"
#include "ui/pages/overview/scan_status_line.h"
#include "ui/pages/overview/watch_panel.h"
#include "ui/widgets/announcer.h"
#include "ui/widgets/importance.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/widgets/network_text.h"
#include "ui/widgets/table_card_frame.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/tight_column.h"
#include "ui/window/background.h"
#include "ui/window/controller.h"
#include "ui/window/device_names.h"
#include "ui/window/main_window.h"
#include "ui/window/post.h"
#include "ui/window/row_actions.h"
#include "ui/window/toast_if_not_saved.h"

namespace qv::ui {
namespace {

constexpr int kSearchWidth = 240;
constexpr int kFilterWidth = 190;

// Stacks the title row, the control bar, the watch panel passed in and the scan meta row, with
// fixed spacers between them.
QWidget* buildHeader(Controller& c, QWidget* watchPanel) {
    auto* header = new QWidget;
    auto* column = newTightColumn(header);

    auto* titleRow = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = newThemedText(QStringLiteral("Your network"), "foreground", 30, theme::FontResource::BricolageBold);
    titles->addWidget(title);
    titles->addWidget(newThemedText(QStringLiteral("Discover devices. Understand what is connected."), "placeholder", 13,
                             theme::FontResource::PublicSansMedium));
    titleRow->addLayout(titles, 1);
    c.shareBtn = new QPushButton(QStringLiteral("Share summary"));
    setImportance(c.shareBtn, "medium");
    // The button is the connection's context, so the lambda holding c by reference is disconnected
    // when the button is destroyed; a missing onShareScan makes the click do nothing.
    QObject::connect(c.shareBtn, &QPushButton::clicked, c.shareBtn, [&c] {
        if (c.onShareScan) c.onShareScan();
    });
    titleRow->addWidget(c.shareBtn, 0, Qt::AlignTop);
    column->addLayout(titleRow);
    column->addItem(layoutSpacer(20));
    column->addWidget(buildControlBar(c));
    column->addItem(layoutSpacer(10));
    column->addWidget(watchPanel);
    column->addItem(layoutSpacer(12));
    column->addWidget(buildScanMetaRow(c));
    return header;
}

// Builds the devices heading with its count label, and the search, filter and export controls,
// storing each in the controller for later refreshes.
QWidget* buildWorkspaceHeader(Controller& c) {
    auto* header = new QWidget;
    auto* column = newTightColumn(header);
    auto* row = new QHBoxLayout;
    row->setSpacing(static_cast<int>(theme::size("padding")));
    auto* heading = newThemedText(QStringLiteral("Devices"), "foreground", 22, theme::FontResource::BricolageBold);
    c.devicesHeadingCount = newThemedText(QStringLiteral("0"), "placeholder", 14, theme::FontResource::PublicSansMedium);
    row->addWidget(heading, 0, Qt::AlignVCenter);
    row->addWidget(c.devicesHeadingCount, 0, Qt::AlignVCenter);
    row->addStretch(1);

    c.searchEntry = new QLineEdit;
    c.searchEntry->setPlaceholderText(QStringLiteral("Search devices, IP, MAC or vendor"));
    c.searchEntry->setAccessibleName(QStringLiteral("Search devices"));
    c.searchEntry->setClearButtonEnabled(true);
    c.searchEntry->setFixedWidth(kSearchWidth);
    // Each edit stores the query, then refreshes both the table and its footer.
    QObject::connect(c.searchEntry, &QLineEdit::textChanged, c.searchEntry, [&c](const QString& text) {
        c.searchQuery = text;
        c.refreshTable();
        c.refreshTableFooter();
    });
    row->addWidget(c.searchEntry);

    c.filterSelect = new QComboBox;
    c.filterSelect->setAccessibleName(QStringLiteral("Device filter"));
    for (std::string_view label : rows::deviceFilterLabels) {
        c.filterSelect->addItem(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
    }
    c.filterSelect->setFixedWidth(kFilterWidth);
    // The label is mapped back to a filter through the same label list that filled the combo, so
    // items and filters stay in step.
    QObject::connect(c.filterSelect, &QComboBox::currentTextChanged, c.filterSelect, [&c](const QString& text) {
        c.deviceFilter = rows::filterFromLabel(rows::deviceFilterLabels, text.toStdString());
        c.refreshTable();
        c.refreshTableFooter();
    });
    row->addWidget(c.filterSelect);

    auto* exportBtn = new QPushButton(theme::icon(QStringLiteral("save")), QStringLiteral("Export"));
    QObject::connect(exportBtn, &QPushButton::clicked, exportBtn, [&c] {
        // The chooser gets the model's current row count; the format index it returns goes to
        // exportDevices.
        showExportChooser(c.window, c.tableModel->rowCount(), exports::exportFormats,
                          [&c](int format) { c.exportDevices(format); });
    });
    row->addWidget(exportBtn);
    column->addLayout(row);
    column->addItem(layoutSpacer(6));
    return header;
}

QWidget* buildTable(Controller& c) {
    auto* table = new ResultsTableView(ResultsModel::tableColumns());
    c.table = table;
    // Sign-in state reaches the model through a callback rather than a stored value.
    c.tableModel = new ResultsModel(c.rows, [&c] { return c.signedIn(); }, table);
    table->setModel(c.tableModel);
    table->setItemDelegate(new CardCellDelegate(table));
    table->setItemDelegateForColumn(ResultsModel::colDevice, new IdentityDelegate(table));
    table->setItemDelegateForColumn(ResultsModel::colSignals, new BadgeDelegate(table));
    table->setItemDelegateForColumn(ResultsModel::colArrow, new ArrowDelegate(table));
    // A single click opens details only from the arrow column; activation opens them from any
    // column.
    QObject::connect(table, &QTableView::clicked, table, [&c](const QModelIndex& index) {
        if (index.column() == ResultsModel::colArrow && c.showOverviewDeviceDetails) {
            c.showOverviewDeviceDetails(index.row());
        }
    });
    QObject::connect(table, &QTableView::activated, table, [&c](const QModelIndex& index) {
        if (c.showOverviewDeviceDetails) c.showOverviewDeviceDetails(index.row());
    });
    // A secondary click (or the menu key) opens the row menu of the row under
    // the pointer, else of the current row.
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(table, &QWidget::customContextMenuRequested, table, [&c, table](const QPoint& pos) {
        const QModelIndex at = table->indexAt(pos);
        const QModelIndex index = at.isValid() ? at : table->currentIndex();
        if (!index.isValid()) return;
        // A menu opened without a row under the pointer anchors at the bottom left of the current
        // cell instead of at the pointer.
        const QPoint anchor = at.isValid() ? pos : table->visualRect(index).bottomLeft();
        // visibleRowAt maps the view row to a controller row; when it gives null, no menu opens.
        if (rows::Row* row = visibleRowAt(c, index.row())) showRowMenu(c, *row, table->viewport()->mapToGlobal(anchor));
    });
    c.tableCard = new TableCardFrame(table);
    return c.tableCard;
}

QWidget* buildBody(Controller& c) {
    // Stack order is table, empty state, error state; each page is also kept in c.body,
    // c.emptyState and c.errorState.
    c.body = new QStackedWidget;
    c.body->addWidget(buildTable(c));

    auto* scan = new QPushButton(theme::icon(QStringLiteral("search")), QStringLiteral("Scan network"));
    setImportance(scan, "medium");
    QObject::connect(scan, &QPushButton::clicked, scan, [&c] { c.onScan(); });
    c.emptyState = buildPlaceholderState(
        QStringLiteral("search"), QStringLiteral("Meet the devices on your network"),
        QStringLiteral("Choose a network above and start a local scan. You can discover IP and MAC addresses "
                       "without an API key."),
        {scan});
    c.body->addWidget(c.emptyState);

    auto* retry = new QPushButton(theme::icon(QStringLiteral("search")), QStringLiteral("Try again"));
    setImportance(retry, "medium");
    QObject::connect(retry, &QPushButton::clicked, retry, [&c] { c.onScan(); });
    auto* history = new QPushButton(QStringLiteral("Open history"));
    setImportance(history, "low");
    QObject::connect(history, &QPushButton::clicked, history, [&c] { c.showHistoryPage(); });
    c.errorState = buildPlaceholderState(
        QStringLiteral("warning"), QStringLiteral("No active network found"),
        QStringLiteral("Connect to Wi-Fi or Ethernet, then choose an available interface. Your previous scan "
                       "history is still available."),
        {retry, history});
    c.body->addWidget(c.errorState);
    return c.body;
}

// The left label takes the spare width and the hint keeps its own width at the right.
QWidget* buildFooter(Controller& c) {
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(2, 0, 2, 0);
    c.tableFooterShowing = new QLabel;
    c.tableFooterShowing->setProperty("importance", "low");
    c.tableFooterHint = new QLabel(QStringLiteral("Select a device to view identification evidence"));
    c.tableFooterHint->setProperty("importance", "low");
    c.tableFooterHint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(c.tableFooterShowing, 1);
    row->addWidget(c.tableFooterHint);
    return footer;
}

// Below the table rather than behind a filter: the table, its counts and
// its exports stay this scan's devices, and what has gone shows without a
// click.
QWidget* buildWorkspace(Controller& c, MissingDevicesList* missing) {
    auto* workspace = new QWidget;
    auto* column = newTightColumn(workspace);
    column->addWidget(buildWorkspaceHeader(c));
    column->addWidget(buildBody(c), 1);
    column->addWidget(missing);
    column->addItem(layoutSpacer(8));
    column->addWidget(buildFooter(c));
    column->addItem(layoutSpacer(16));
    c.accountNoticeSlot = new QWidget;
    auto* slot = new QVBoxLayout(c.accountNoticeSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->addWidget(buildAccountNotice(c));
    column->addWidget(c.accountNoticeSlot);
    return workspace;
}

QString sinceText(Timestamp time, const HistoryClock& clock) {
    return historyRelativeLabel(time, clock.now(), clock.zone);
}

QString comparisonNote(const presence::Comparison& comparison, std::size_t missing, const HistoryClock& clock) {
    // A comparison with no earlier time reads as a first scan even when FirstScan is false.
    if (comparison.FirstScan || !comparison.Since) return QStringLiteral("First scan of this network.");
    const QString since = sinceText(*comparison.Since, clock);
    // Fresh private addresses are not counted: a phone that changed its
    // address is no news.
    QString note = comparison.New.empty() ? QStringLiteral("Nothing new since %1").arg(since)
                                          : QStringLiteral("%1 new since %2").arg(comparison.New.size()).arg(since);
    // The count is of the listed missing devices, which differs from comparison.Missing while the
    // watch follows the network.
    if (missing > 0) note += QStringLiteral(" \u00B7 %1 missing").arg(missing);
    return note + QLatin1Char('.');
}

// Collects the MAC keys of every device in the history entries of the same network, skipping
// devices whose key is empty. A null history gives an empty set.
std::set<std::string> knownMACs(const history::Store* history, const presence::NetworkIdentity& network) {
    std::set<std::string> known;
    if (!history) return known;
    for (const history::Entry& entry : history->All()) {
        if (!presence::sameNetwork(presence::identityOf(entry), network)) continue;
        for (const history::Device& device : entry.Devices) {
            std::string key = presence::macKey(device.MAC);
            if (!key.empty()) known.insert(std::move(key));
        }
    }
    return known;
}

}  // namespace

OverviewPage::OverviewPage(Controller& c, std::shared_ptr<DeviceNames> names, HistoryClock clock,
                           NotifierFactory notifiers)
    : c_(c), names_(std::move(names)), clock_(std::move(clock)) {
    setAccessibleName(QStringLiteral("Network"));
    auto* column = new QVBoxLayout(this);
    const int padding = static_cast<int>(theme::size("padding"));
    column->setContentsMargins(padding * 3, padding * 3, padding * 3, padding * 2);
    column->setSpacing(padding * 2);
    // The watch reaches the controller, history and names only through these callbacks. The ones
    // capturing this need the watch to stop calling them once the page is gone.
    watch_ = new NetworkWatch({.scanning = [&c] { return c.scanning; },
                               .modalOpen = [] { return QApplication::activeModalWidget() != nullptr; },
                               .knownDevices = [&c](const presence::NetworkIdentity& network,
                                                    std::function<void(std::set<std::string>)> done) {
                                   // A long history takes seconds to decode.
                                   runInBackground([history = c.history, network, done = std::move(done)] {
                                       // The capture initializer calls knownMACs on the background
                                       // thread; only done runs on the UI thread. The task holds
                                       // its own copy of the history pointer.
                                       postToUi([done, known = knownMACs(history.get(), network)]() mutable {
                                           done(std::move(known));
                                       });
                                   });
                               },
                               .named = [this](const std::string& mac) { return names_->find(mac) != nullptr; },
                               .startScan = [&c] { c.runScan(false, /*keepView=*/true); },
                               .showDevice = [this](const std::string& mac) { showDevice(mac); },
                               .statusNote = [this](const QString& note) { addStatusNote(note); }},
                              std::move(notifiers), this);
    watchPanel_ = new WatchPanel;
    // Without a settings store the panel keeps its default interval. Either way the watch takes
    // the panel's value, so the two start equal.
    if (c.store) watchPanel_->setInterval(std::chrono::seconds(static_cast<long>(c.store->WatchIntervalSeconds())));
    watch_->setInterval(watchPanel_->interval());
    // The panel's switch turns the watch on or off directly, and the watch's state text flows back
    // through stateChanged.
    connect(watchPanel_, &WatchPanel::switched, watch_, &NetworkWatch::setOn);
    connect(watchPanel_, &WatchPanel::intervalPicked, this, [this](std::chrono::seconds interval) {
        if (c_.store) {
            // The save runs in the background and shows a toast on failure. The watch takes the
            // new interval at once, whether or not the save succeeds.
            c_.store->SetWatchIntervalSecondsInBackground(
                static_cast<double>(interval.count()),
                toastIfNotSaved(c_, QStringLiteral("Could not save the watch interval: %1")));
        }
        watch_->setInterval(interval);
    });
    connect(watch_, &NetworkWatch::stateChanged, watchPanel_, [this] { watchPanel_->showState(watch_->stateText()); });
    column->addWidget(buildHeader(c, watchPanel_));
    missing_ = new MissingDevicesList;
    column->addWidget(buildWorkspace(c, missing_), 1);
    // The page opens in the empty state, with summary counts drawn for whatever rows the
    // controller holds.
    c.showEmptyState();
    c.refreshSummary();
    // A name given anywhere shows on the rows at once.
    connect(names_.get(), &DeviceNames::changed, this, [this] {
        // The signal carries no MAC, so every row is named again, not only the renamed one.
        for (const auto& row : c_.rows) nameRow(*row);
        c_.refreshTable();
    });
}

int OverviewPage::beginScan(bool keepSelection) {
    // Cleared at once so the previous scan's missing devices never show beside the new scan's
    // rows.
    missing_->setDevices({});
    reselect_.clear();
    const QModelIndex current = c_.table ? c_.table->currentIndex() : QModelIndex();
    if (keepSelection && current.isValid()) {
        // Kept by MAC key rather than row number, because the scan rebuilds the rows.
        if (const rows::Row* row = visibleRowAt(c_, current.row())) reselect_ = presence::macKey(row->MAC);
    }
    // showComparison compares its argument with this number, so a comparison of an earlier scan
    // that arrives late is dropped.
    return ++scan_;
}

void OverviewPage::reselect() {
    // Does nothing once a row is current, for example one the user picked. Until then each call
    // retries, and the key is forgotten once the device is selected.
    if (reselect_.empty() || c_.table->currentIndex().isValid()) return;
    if (selectDevice(reselect_)) reselect_.clear();
}

void OverviewPage::nameRow(rows::Row& row) const { names_->nameRow(row); }

void OverviewPage::showDevice(const std::string& mac) {
    QWidget* window = c_.window;
    // Clears only the minimized bit, keeping any other window state such as maximized.
    if (window->isMinimized()) window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    c_.showOverviewPage();
    // Resetting the search or filter fires its change handler, which refreshes the table before
    // selectDevice searches it; unchanged controls are left alone to avoid extra refreshes.
    if (!c_.searchEntry->text().isEmpty()) c_.searchEntry->clear();
    if (c_.filterSelect->currentIndex() != 0) c_.filterSelect->setCurrentIndex(0);
    if (selectDevice(mac)) c_.table->setFocus(Qt::OtherFocusReason);
}

bool OverviewPage::selectDevice(const std::string& mac) {
    // Walks the visible rows in order, and the first whose macKey matches wins. Rows hidden by
    // search or filter are never reached.
    for (int i = 0; i < c_.tableModel->rowCount(); ++i) {
        const rows::Row* row = visibleRowAt(c_, i);
        if (!row || presence::macKey(row->MAC) != mac) continue;
        const QModelIndex index = c_.tableModel->index(i, ResultsModel::colDevice);
        c_.table->selectRow(i);
        c_.table->setCurrentIndex(index);
        c_.table->scrollTo(index);
        return true;
    }
    return false;
}

void OverviewPage::addStatusNote(const QString& note) {
    const QString now = c_.statusLine->text();
    // ended holds only while no scan runs and the line still shows exactly the recorded end
    // status, or that status with notes added. Anything else is replaced by the note.
    const bool ended = !c_.scanning && !now.isEmpty() && now == endStatus_;
    if (ended) {
        // Under the status, which stays whole on its own line; a comparison
        // that arrives later still adds to this scan's status.
        c_.statusLine->addNote(note);
        // Recording the grown text lets a further note add to it as well.
        endStatus_ = c_.statusLine->text();
    } else {
        c_.setStatus(note);
    }
    // Only the new note is announced, not the whole status line.
    announce(c_.statusLine, note);
}

std::vector<MissingDevice> OverviewPage::missingDevices(const presence::Comparison& comparison,
                                                      const presence::NetworkIdentity& network) const {
    std::vector<MissingDevice> missing;
    const auto line = [&](const std::string& mac, const std::string& headline, const std::string& ip, Timestamp since) {
        const names::DeviceName* given = names_->find(mac);
        // A name the user gave, when there is one, goes to namedHeadline together with the derived
        // headline.
        missing.push_back({networkText(rows::namedHeadline(given ? given->Name : std::string(), headline)),
                           networkText(ip), networkText(mac), sinceText(since, clock_)});
    };
    // A watched device is missing only once the watch counts it as gone: one
    // that slept through a pass or two has not left.
    if (const presence::Tracker* watched = watch_->trackerOf(network)) {
        for (const auto& [mac, device] : watched->devices()) {
            if (!device.Gone) continue;
            // Tracked devices give only vendor and IP for the headline.
            line(mac, rows::deviceHeadline({}, {}, device.Vendor, device.IP), device.IP, device.LastSeen);
        }
        return missing;
    }
    missing.reserve(comparison.Missing.size());
    for (const history::Device& device : comparison.Missing) {
        const auto seen = comparison.LastSeen.find(presence::macKey(device.MAC));
        // Falls back to the comparison's time, then to a default Timestamp when neither is known.
        const Timestamp since = seen != comparison.LastSeen.end() ? seen->second : comparison.Since.value_or(Timestamp{});
        line(device.MAC, rows::deviceHeadline(device.Hostname, device.LocalHint, device.Organization, device.IP), device.IP,
             since);
    }
    return missing;
}

QString OverviewPage::showComparison(int scan, const presence::Comparison& comparison,
                                     const presence::NetworkIdentity& network) {
    // A stale scan gets an empty note and leaves the rows and the missing list as the newer scan
    // set them.
    if (scan != scan_) return {};
    for (const auto& row : c_.rows) {
        const std::string key = presence::macKey(row->MAC);
        // New takes precedence over NewPrivate; every other row is marked Known.
        row->Presence = comparison.New.contains(key)          ? rows::PresenceMark::New
                        : comparison.NewPrivate.contains(key) ? rows::PresenceMark::NewPrivate
                                                              : rows::PresenceMark::Known;
    }
    const std::vector<MissingDevice> missing = missingDevices(comparison, network);
    missing_->setDevices(missing);
    c_.refreshTable();
    return comparisonNote(comparison, missing.size(), clock_);
}

}  // namespace qv::ui
