#pragma once

#include <QWidget>

#include <cstdint>
#include <expected>
#include <vector>

#include "apiclient/result.h"
#include "base/context.h"
#include "base/error.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace qv::ui {

class Controller;
class EmbeddedProgress;
class ExtractModel;

// The extract page: pasted text goes to the lookup service's extraction, and
// the unique addresses it found come back as a searchable, filterable table
// that opens details and exports. Lives on the interface thread; the service
// call runs in the background and only its outcome is posted back.
class ExtractPage final : public QWidget {
public:
    explicit ExtractPage(Controller& c, QWidget* parent = nullptr);
    ~ExtractPage() override;

    // "Extract and look up": sends the input unless it is blank.
    void extract();
    // "Clear": ends a running extraction (its outcome is dropped) and returns
    // the page to its start state.
    void clear();
    // Saves the visible results in the format of exportFormats[format].
    void exportResults(int format);
    // Opens the details of a visible row; nothing beyond the visible list.
    void showDetails(int visibleRow);

    bool extracting() const { return running_; }
    const std::vector<apiclient::Result>& results() const;

    QPlainTextEdit* input() const { return input_; }
    QLabel* notice() const { return notice_; }
    QLabel* status() const { return status_; }
    QPushButton* extractButton() const { return extractBtn_; }
    QPushButton* clearButton() const { return clearBtn_; }
    QLineEdit* searchEntry() const { return search_; }
    QComboBox* filterSelect() const { return filter_; }
    QTableView* table() const { return table_; }
    ExtractModel* model() const { return model_; }
    EmbeddedProgress* progress() const { return progress_; }
    // The empty state or the results card, whichever shows.
    QWidget* shownBody() const;
    QWidget* emptyState() const { return emptyState_; }
    QWidget* resultsCard() const { return resultsCard_; }

protected:
    // The notice follows the stored key, which the settings page may change.
    void showEvent(QShowEvent* event) override;

private:
    using Outcome = std::expected<std::vector<apiclient::Result>, Error>;

    QWidget* buildTop();
    QWidget* buildInputCard();
    QWidget* buildResultsHeader();
    QWidget* buildBody();
    void setStatus(const QString& text, const char* importance);
    void setRunning(bool running);
    void finish(std::uint64_t run, Outcome outcome);
    // Shows `results` from the first row, with search and filter reset.
    void showResults(std::vector<apiclient::Result> results);
    void refreshTable();
    // Where the text goes: to the service with a key, nowhere without.
    QString noticeText() const;

    Controller& c_;
    QPlainTextEdit* input_ = nullptr;
    QLabel* notice_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* extractBtn_ = nullptr;
    QPushButton* clearBtn_ = nullptr;
    QPushButton* exportBtn_ = nullptr;
    EmbeddedProgress* progress_ = nullptr;
    QLineEdit* search_ = nullptr;
    QComboBox* filter_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* emptyState_ = nullptr;
    QWidget* resultsCard_ = nullptr;
    QTableView* table_ = nullptr;
    ExtractModel* model_ = nullptr;

    bool running_ = false;
    // Counts the extractions started; an outcome of any but the latest is
    // dropped, so a cleared or superseded extraction never lands.
    std::uint64_t runId_ = 0;
    Context run_;
};

// The page, built once with the window.
ExtractPage* buildExtractPage(Controller& c);

}  // namespace qv::ui
