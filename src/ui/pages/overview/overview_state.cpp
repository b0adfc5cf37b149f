// The Controller's operations that keep the overview page current: counts,
// footer, visible rows, body state and the picked interface.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>

#include <set>

#include "settings/settings.h"
#include "ui/pages/overview/interface_picker.h"
#include "ui/pages/overview/results_model.h"
#include "ui/widgets/themed_text.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"

namespace qv::ui {

// Any non-empty API key counts as signed in; the key itself is not checked here.
bool Controller::signedIn() { return !store->APIKey().empty(); }

void Controller::refreshSummary() {
    // The summary labels are used without checks of their own once deviceCount exists, so they are
    // built together with it.
    if (!deviceCount) return;
    const QString total = QString::number(rows.size());
    deviceCount->setText(total);
    devicesHeadingCount->setText(total);
    // Vendors are counted by distinct organization name, and only for enriched rows with a known
    // vendor: rows with A, A and B give 2.
    std::set<std::string_view> vendors;
    for (const auto& row : rows) {
        if (row->Enriched && row->VendorKnown && !row->Organization.empty()) vendors.insert(row->Organization);
    }
    vendorCount->setText(QString::number(vendors.size()));
    refreshTableFooter();
}

void Controller::refreshTableFooter() {
    if (!tableFooterShowing) return;
    tableFooterShowing->setText(
        QStringLiteral("Showing %1 of %2 devices").arg(tableModel ? tableModel->rowCount() : 0).arg(rows.size()));
}

void Controller::refreshTable() {
    if (!tableModel) return;
    // The visible rows are computed afresh from all rows with the current search text and filter;
    // the model then decides between inserting and resetting.
    tableModel->setVisibleRows(rows::visibleRows(rows, searchQuery.toStdString(), deviceFilter));
    refreshTableFooter();
}

void Controller::showEmptyState() {
    if (!body) return;
    // The search field is shown only with the results.
    body->setCurrentWidget(emptyState);
    searchEntry->hide();
}

void Controller::showErrorState() {
    if (!body) return;
    body->setCurrentWidget(errorState);
    searchEntry->hide();
}

void Controller::showResults() {
    if (!body) return;
    body->setCurrentWidget(tableCard);
    searchEntry->show();
    // Switching to results refreshes the counts and footer so they match the rows at that moment.
    refreshSummary();
}

std::optional<discover::LocalSubnet> Controller::selectedSubnet() const {
    // Before the picker exists there is no subnet to give.
    return interfacePicker ? interfacePicker->selectedSubnet() : std::nullopt;
}

}  // namespace qv::ui
