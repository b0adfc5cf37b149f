#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

#include "apiclient/result.h"

class QPushButton;

namespace qv::ui {

class Controller;

// One captioned value of the "MAC details" dialog.
struct ExtractDetailField {
    QString caption;
    QString value;
};

// The fields of one extract result, in the dialog's order: the four of the
// table's identity columns, then the eight lookup details, then the
// explanation.
std::vector<ExtractDetailField> extractDetailFields(const apiclient::Result& r);

// "MAC details": every field of one extract result in a scrolling area, with
// "Close" and a button that opens the service's page for the address.
class ExtractDetailsDialog final : public QDialog {
public:
    ExtractDetailsDialog(const apiclient::Result& r, std::function<void()> viewOnWebsite, QWidget* parent);

    QPushButton* closeButton() const { return close_; }
    QPushButton* websiteButton() const { return website_; }

private:
    QPushButton* close_;
    QPushButton* website_;
};

// Opens the dialog over the main window; it deletes itself when closed.
ExtractDetailsDialog* showExtractResultDetails(Controller& c, const apiclient::Result& r);

}  // namespace qv::ui
