/*
 * Shows one extracted MAC result as a modal, scrollable sheet of captioned values.
 * extractDetailFields turns the result into a fixed, ordered list of caption and value pairs. The
 * dialog lays that list out in three parts: a two-column grid of the identity fields, a grid of
 * the lookup fields, then the explanation alone under separators. showExtractResultDetails builds
 * the website action only when the lookup service has pages, opens the dialog without blocking,
 * and deletes it once it finishes.
 */
#include "ui/pages/extract/extract_details_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "export/extract_filter.h"
#include "export/extract_text.h"
#include "product/service_addresses.h"
#include "rows/text.h"
#include "settings/settings.h"
#include "theme/brand.h"
#include "theme/icons.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/utf8_text.h"
#include "ui/window/controller.h"
#include "ui/window/main_window.h"
#include "ui/window/row_actions.h"
#include "ui/widgets/network_text.h"

namespace qv::ui {
namespace {

// The first four fields of extractDetailFields (MAC, vendor, country, status) form the identity
// grid.
constexpr std::size_t kIdentityFields = 4;
// The next eight fields, from DEVICE to SPECIAL USE, form the lookup grid. The last field, the
// explanation, is placed on its own.
constexpr std::size_t kLookupFields = 8;

// Converts the caption and the UTF-8 value for display.
ExtractDetailField field(const char* caption, std::string_view value) { return {QLatin1String(caption), utf8Text(value)}; }

// A small caption above a selectable, wrapping value. The value becomes the label's text and the
// caption its accessible description.
QWidget* fieldWidget(const ExtractDetailField& f) {
    auto* cell = new QWidget;
    auto* stack = new QVBoxLayout(cell);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(2);
    stack->addWidget(newThemedText(f.caption, "placeholder", 11, theme::FontResource::IBMPlexMonoMedium));
    auto* value = new QLabel(networkParagraph(f.value));
    value->setTextFormat(Qt::PlainText);  // the service's texts, never markup
    value->setWordWrap(true);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setAccessibleDescription(f.caption);  // the value is its name
    stack->addWidget(value);
    return cell;
}

QGridLayout* fieldGrid(const std::vector<ExtractDetailField>& fields, std::size_t from, std::size_t count) {
    auto* grid = new QGridLayout;
    const int pad = static_cast<int>(theme::size("padding"));
    grid->setHorizontalSpacing(pad * 2);
    grid->setVerticalSpacing(pad * 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    for (std::size_t i = 0; i < count; ++i) {
        // Fills two columns row by row: field i goes to row i/2, column i%2, so lookup field 5
        // lands in row 2, column 1.
        grid->addWidget(fieldWidget(fields[from + i]), static_cast<int>(i / 2), static_cast<int>(i % 2));
    }
    return grid;
}

// A one-pixel themed surface between the field groups.
QWidget* separator() {
    auto* line = new ThemedSurface("separator");
    line->setFixedHeight(1);
    return line;
}

}  // namespace

std::vector<ExtractDetailField> extractDetailFields(const apiclient::Result& r) {
    const auto columns = exports::extractResultColumns(r);
    // A blank or whitespace-only explanation is replaced with a fixed sentence, so the last field
    // never shows empty.
    const std::string explanation = rows::trimSpace(r.Explanation).empty() ? std::string("No additional explanation was returned.") : r.Explanation;
    return {
        field("MAC ADDRESS", columns[0]),
        field("VENDOR", columns[1]),
        field("COUNTRY", columns[2]),
        field("STATUS", columns[4]),
        field("DEVICE", columns[3]),
        field("OUI", exports::valueOr(r.OUI, "Unknown")),
        field("MATCHED PREFIX", exports::valueOr(r.MatchedPrefix, "Unknown")),
        field("BLOCK TYPE", exports::valueOr(r.BlockType, "Unknown")),
        field("REGISTRY", exports::extractRegistry(r)),
        field("RANDOMIZATION", exports::valueOr(r.Randomization.Confidence, "Unknown")),
        field("VIRTUALIZATION", exports::extractVirtualization(r)),
        field("SPECIAL USE", exports::extractSpecialUse(r)),
        field("ABOUT THIS RESULT", explanation),
    };
}

ExtractDetailsDialog::ExtractDetailsDialog(const apiclient::Result& r, std::function<void()> viewOnWebsite,
                                           QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("MAC details"));
    setAccessibleName(QStringLiteral("MAC details"));
    setModal(true);
    const int pad = static_cast<int>(theme::size("padding"));
    const std::vector<ExtractDetailField> fields = extractDetailFields(r);

    auto* content = new QWidget;
    auto* stack = new QVBoxLayout(content);
    // Flush with the buttons on the left; room for the scroll bar on the right.
    stack->setContentsMargins(0, pad, pad * 2, pad);
    stack->setSpacing(pad * 2);
    stack->addLayout(fieldGrid(fields, 0, kIdentityFields));
    stack->addWidget(separator());
    stack->addLayout(fieldGrid(fields, kIdentityFields, kLookupFields));
    stack->addWidget(separator());
    // The final field is the explanation. It spans the full width rather than one grid cell.
    stack->addWidget(fieldWidget(fields.back()));
    stack->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    // No horizontal scrolling, since values wrap to the width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumSize(620, 390);

    close_ = new QPushButton(QStringLiteral("Close"));
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    website_ = new QPushButton(theme::icon(QStringLiteral("arrowForward")),
                               QStringLiteral("View on %1").arg(utf8Text(product::kWebsiteName)));
    // Places the icon after the text.
    website_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the words
    website_->setProperty("importance", "high");
    // Without a page to show (a lookup service of the user's own) there is no button.
    if (!viewOnWebsite) website_->hide();
    // The button is hidden when there is no action. The check inside still guards against a click
    // with an empty function.
    connect(website_, &QPushButton::clicked, this, [open = std::move(viewOnWebsite)] {
        if (open) open();
    });
    auto* actions = new QHBoxLayout;
    actions->addWidget(close_);
    actions->addStretch(1);
    actions->addWidget(website_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(pad * 3, pad * 2, pad * 2, pad * 2);
    layout->setSpacing(pad);
    layout->addWidget(scroll, 1);
    layout->addLayout(actions);
    // Close is the default button, so Enter dismisses the sheet.
    close_->setDefault(true);
    resize(680, 520);
}

ExtractDetailsDialog* showExtractResultDetails(Controller& c, const apiclient::Result& r) {
    // The echoed input names the page; the service's own MAC serves when the
    // input makes no link (another notation). Failures are not reported.
    std::function<void()> viewOnWebsite;
    if (hasLookupPages(c.store->BaseURL())) {
        // Reads the base URL again at click time, so a service changed since the dialog opened
        // decides the address.
        viewOnWebsite = [&c, input = r.Input, mac = r.MAC] {
            const std::string base = c.store->BaseURL();
            // Uses the echoed input, or the MAC when there is none. If that input makes no lookup
            // address, the MAC is tried. With neither, nothing opens.
            auto url = lookupURL(base, input.empty() ? mac : input);
            if (!url) url = lookupURL(base, mac);
            if (url) c.openURL(*url);
        };
    }
    auto* dialog = new ExtractDetailsDialog(r, std::move(viewOnWebsite), c.window);
    // Deletes the dialog once it finishes, so every open creates a fresh one. The pointer returned
    // is only valid until then.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->open();
    return dialog;
}

}  // namespace qv::ui
