// The extract page's actions: the extraction and its outcome, "Clear",
// export and details.

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>

#include <chrono>
#include <memory>

#include "apiclient/client.h"
#include "apiclient/local_answer.h"
#include "export/extract_filter.h"
#include "export/save.h"
#include "settings/settings.h"
#include "ui/export/save_flow.h"
#include "ui/pages/extract/extract_details_dialog.h"
#include "ui/pages/extract/extract_model.h"
#include "ui/pages/extract/extract_page.h"
#include "ui/widgets/embedded_progress.h"
#include "ui/window/background.h"
#include "ui/window/controller.h"
#include "ui/window/post.h"
#include "ui/widgets/focus_return.h"
#include "vendordb/installed.h"

namespace qv::ui {
namespace {

// Upper bound for one service extraction, after which its context times out.
constexpr std::chrono::seconds kExtractDeadline{30};

// What the service's extraction answers, from the registry installed here;
// loads it at the first use.
std::expected<std::vector<apiclient::Result>, Error> extractOnThisComputer(std::string_view text) {
    // Loaded once and shared. A failed load is returned as this call's error.
    const auto& local = vendordb::sharedLocalVendors();
    if (!local) return std::unexpected(local.error());
    auto found = (*local)->extract(text);
    if (!found) return std::unexpected(found.error());
    std::vector<apiclient::Result> results;
    results.reserve(found->size());
    // Local results are converted to the service's Result type, so finish and the model handle
    // both paths alike.
    for (const vendordb::Result& r : *found) results.push_back(apiclient::fromLocal(r));
    return results;
}

// True for an empty string as well as for one made only of whitespace.
bool blank(const QString& text) {
    for (const QChar ch : text) {
        if (!ch.isSpace()) return false;
    }
    return true;
}

}  // namespace

void ExtractPage::extract() {
    if (running_) return;
    QString text = input_->toPlainText();
    // Text that is only whitespace is refused before any thread or context is started.
    if (blank(text)) {
        setStatus(QStringLiteral("Paste some text first."), "normal");
        return;
    }
    setRunning(true);
    notice_->setText(noticeText());  // where this text goes, as of now
    setStatus(QStringLiteral("Extracting and looking up MAC addresses..."), "normal");
    // Each run gets a new number, so finish can drop outcomes of runs that Clear abandoned or a
    // later run replaced.
    const std::uint64_t run = ++runId_;
    // The window's end cancels it too.
    run_ = c_.lifetime.withTimeout(kExtractDeadline);
    // The key and the encoding of a large text are read off the interface thread.
    runInBackground([ctx = run_, store = c_.store, text = std::move(text), run, page = QPointer<ExtractPage>(this)] {
        // The byte view points into utf8, which lives until the end of this lambda, past the
        // extraction call.
        const QByteArray utf8 = text.toUtf8();
        const std::string_view bytes(utf8.constData(), static_cast<std::size_t>(utf8.size()));
        // With no stored key the extraction uses the local registry and sends nothing to the
        // service.
        const std::string key = store->APIKey();
        auto outcome = std::make_shared<Outcome>(key.empty() ? extractOnThisComputer(bytes)
                                                             : apiclient::New(store->BaseURL(), key).ExtractText(ctx, bytes));
        // Ends the run's context once the call has returned.
        ctx.cancel();
        postToUi([page, run, outcome] {
            // The page may be gone by the time the outcome arrives, so a null QPointer drops it.
            if (page) page->finish(run, std::move(*outcome));
        });
    });
}

void ExtractPage::finish(std::uint64_t run, Outcome outcome) {
    // A stale run's outcome changes nothing, not even the running state.
    if (run != runId_) return;
    setRunning(false);
    if (!outcome) {
        setStatus(QStringLiteral("Extraction failed: %1").arg(QString::fromStdString(outcome.error().message())),
                  "danger");
        return;
    }
    // Taken before the results are moved into the model.
    const std::size_t found = outcome->size();
    showResults(std::move(*outcome));
    if (found == 0) {
        setStatus(QStringLiteral("No MAC addresses found in that text."), "normal");
    } else {
        // Three distinct results, for example, read as "3 unique addresses found".
        setStatus(QStringLiteral("%1 unique addresses found").arg(found), "success");
    }
}

void ExtractPage::clear() {
    if (running_) {
        // Leaves the call to wind down in the background; its outcome is dropped.
        run_.cancel();
        // Moving the run number on makes finish ignore the cancelled call's eventual outcome.
        ++runId_;
        setRunning(false);
    }
    input_->clear();
    showResults({});
    setStatus(QStringLiteral("Ready to extract"), "normal");
}

void ExtractPage::setRunning(bool running) {
    running_ = running;
    // "Clear" stays usable: it is how a running extraction is cancelled.
    setEnabledReturningFocus(extractBtn_, !running);
    if (running) {
        progress_->show();
        // No progress is known during an extraction, so the bar runs indeterminate.
        progress_->startIndeterminate();
    } else {
        progress_->hideBar();
    }
}

void ExtractPage::showResults(std::vector<apiclient::Result> results) {
    {
        // One refresh for the whole change, not one per reset control.
        const QSignalBlocker searchQuiet(search_);
        const QSignalBlocker filterQuiet(filter_);
        search_->clear();
        filter_->setCurrentIndex(0);
    }
    // An identity index list makes every result visible: three results give {0, 1, 2}.
    std::vector<std::size_t> all(results.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    const bool empty = results.empty();
    model_->setResults(std::move(results), std::move(all));
    // No results show the empty state instead of the results card.
    body_->setCurrentWidget(empty ? emptyState_ : resultsCard_);
}

void ExtractPage::exportResults(int format) {
    if (format < 0 || static_cast<std::size_t>(format) >= exports::exportFormats.size()) return;
    // Exports only what the search and filter leave visible. The total still counts every result.
    const std::vector<apiclient::Result> visible = model_->visibleResults();
    const std::size_t total = model_->results().size();
    if (visible.empty()) {
        c_.inform(QStringLiteral("Nothing to export"), total == 0
                                                           ? QStringLiteral("Extract some MAC addresses first.")
                                                           : QStringLiteral("No results match the current search and filter."));
        return;
    }
    // Index 0 and any index without a label leave the filter note empty.
    const int filter = filter_->currentIndex();
    const exports::ExportMeta meta{
        .When = std::chrono::system_clock::now(),
        .Shown = static_cast<long long>(visible.size()),
        .Total = static_cast<long long>(total),
        .Filter = filter > 0 && static_cast<std::size_t>(filter) < exports::extractFilterLabels.size()
                      ? std::string(exports::extractFilterLabels[static_cast<std::size_t>(filter)])
                      : std::string(),
    };
    const std::string_view ext = exports::exportFormats[static_cast<std::size_t>(format)].Ext;
    const auto path =
        saveExport(c_, ext, [&](std::ostream& out) { return exports::writeExtract(out, ext, visible, meta); });
    if (!path) return;
    // The status reports shown results minus those the format leaves out, then appends the
    // format's note about them.
    const std::size_t leftOut = exports::extractLeftOut(ext, visible);
    // Names only the file, not its folder.
    status_->setText(QStringLiteral("Exported %1 of %2 results to %3.")
                         .arg(visible.size() - leftOut)
                         .arg(total)
                         .arg(QFileInfo(*path).fileName()) +
                     QString::fromStdString(exports::extractLeftOutNote(leftOut)));
}

// An invalid row gives no result and so opens nothing.
void ExtractPage::showDetails(int visibleRow) {
    if (const apiclient::Result* result = model_->resultAt(visibleRow)) showExtractResultDetails(c_, *result);
}

}  // namespace qv::ui
