#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "history/history.h"
#include "ui/pages/history/history_texts.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTableView;
class QVBoxLayout;

namespace qv::ui {

class Controller;
class DeviceNames;
class HistoryDevicesModel;
class HistorySnapshotItem;
class ThemedText;

// The saved scans: a list of snapshots, newest first, and the devices of the
// selected one in a table with details, a row menu and a copy of them all.
// Follows the history store only when refreshed: on every showing, after a
// save while shown and after clearing. The store is read off the interface
// thread, so a long history never holds up the window. The scan the user
// selected stays selected across a refresh while the store still holds it,
// and its card keeps the focus it had; until they select one, and once it is
// gone, the newest is selected. Tab goes from "Clear history" to the selected
// card, "Copy results" and the table.
class HistoryPage final : public QWidget {
public:
    // `clock` tells the time texts what "today" is and in which zone. With
    // `names` the devices show the names the user gave them, and can be named.
    HistoryPage(Controller& c, HistoryClock clock, std::shared_ptr<DeviceNames> names = {}, QWidget* parent = nullptr);

    // Reads the store again in the background and then shows what it holds;
    // a damaged or unreadable history reads as empty.
    void refresh();
    // A refresh has not shown its entries yet.
    bool refreshing() const { return shownRefresh_ != refreshId_; }
    // Shows the snapshot at `index`, as the user's pick; indexes outside the
    // entries are ignored.
    void select(int index);
    // Asks, then removes every saved scan; the current scan's results stay.
    void clearHistory();
    // Puts the selected snapshot's devices on the clipboard as text.
    void copyResults();

    int selectedIndex() const { return selectedIndex_; }
    const std::vector<HistorySnapshotItem*>& snapshotItems() const { return items_; }
    QPushButton* clearButton() const { return clearBtn_; }
    QPushButton* copyButton() const { return copyBtn_; }
    QTableView* table() const { return table_; }
    HistoryDevicesModel* model() const { return model_; }
    QWidget* emptyState() const { return emptyState_; }
    QWidget* detailPanel() const { return detailPanel_; }
    ThemedText* heading() const { return heading_; }
    ThemedText* subnetLine() const { return subnetLine_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildSnapshotColumn();
    QWidget* buildDetailPanel();
    QWidget* buildTable();
    void showEntries(std::vector<history::Entry> entries);
    // Shows the snapshot at `index`, which is valid.
    void showSnapshot(int index);
    void rebuildSnapshotList();
    void step(int from, int direction);
    void openDetails(int row);
    void openRowMenu(int row, QPoint globalPos);

    Controller& c_;
    HistoryClock clock_;
    std::shared_ptr<DeviceNames> names_;
    std::vector<history::Entry> entries_;
    int selectedIndex_ = 0;
    bool picked_ = false;  // the user selected a snapshot
    // Only the latest refresh is shown; an older one that answers late is dropped.
    std::uint64_t refreshId_ = 0;
    std::uint64_t shownRefresh_ = 0;

    QPushButton* clearBtn_ = nullptr;
    QPushButton* copyBtn_ = nullptr;
    QScrollArea* snapshotScroll_ = nullptr;
    QVBoxLayout* snapshotList_ = nullptr;
    std::vector<HistorySnapshotItem*> items_;
    QStackedWidget* body_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QWidget* detailPanel_ = nullptr;
    ThemedText* heading_ = nullptr;
    ThemedText* subnetLine_ = nullptr;
    QTableView* table_ = nullptr;
    HistoryDevicesModel* model_ = nullptr;
};

// Builds the page over the controller's history store (NewWindow makes it),
// refreshes it once and sets the controller's historyRefresh.
HistoryPage* buildHistoryPage(Controller& c, HistoryClock clock, std::shared_ptr<DeviceNames> names = {});

}  // namespace qv::ui
