// The end-of-scan community report of the Controller.

#include <array>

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
    // Classifying thousands of rows takes longer than a frame: the interface
    // thread only copies what a signal is made of.
    std::vector<std::array<std::string, 4>> devices;
    devices.reserve(rows.size());
    for (const auto& row : rows) devices.push_back({row->MAC, row->Hostname, row->LocalHint, row->DeviceLabel});
    // Closing the window ends a report in flight; what was not sent is due
    // again after the next scan.
    runInBackground([ctx = lifetime, client = communityClient, sendLog = communityStore,
                     devices = std::move(devices)] {
        std::vector<community::Report> reports;
        for (const auto& [mac, hostname, hint, label] : devices) {
            if (auto report = community::NewReport(mac, hostname, hint, label)) reports.push_back(std::move(*report));
        }
        const std::vector<community::Report> due = sendLog->Due(reports);
        if (!due.empty()) community::SubmitAndMark(ctx, *client, *sendLog, due);
    });
}

}  // namespace qv::ui
