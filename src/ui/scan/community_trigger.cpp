// The end-of-scan community report of the Controller.

#include "community/client.h"
#include "community/report.h"
#include "community/send_log.h"
#include "settings/settings.h"
#include "ui/window/background.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"

namespace qv::ui {

void Controller::reportCommunitySignals() {
    if (!communityStore || !communityClient || !store->CommunityReportingEnabled()) return;
    std::vector<community::Report> reports;
    for (const auto& row : rows) {
        if (auto report = community::NewReport(row->MAC, row->Hostname, row->LocalHint, row->DeviceLabel)) {
            reports.push_back(std::move(*report));
        }
    }
    std::vector<community::Report> due = communityStore->Due(reports);
    if (due.empty()) return;
    // Closing the window ends a report in flight; what was not sent is due
    // again after the next scan.
    runInBackground([ctx = lifetime, client = communityClient,
                     sendLog = communityStore, due = std::move(due)] {
        community::SubmitAndMark(ctx, *client, *sendLog, due);
    });
}

}  // namespace qv::ui
