#include "ui/dialogs/licenses_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

#include "legal/entries.h"
#include "ui/window/controller.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/window/main_window.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {
namespace {

constexpr QSize kSize(700, 500);
constexpr double kListShare = 0.44;

}  // namespace

QDialog* newLicensesDialog(Controller& c) {
    auto* dialog = new QDialog(c.window);
    dialog->setWindowTitle(QStringLiteral("Third-party licenses"));
    dialog->resize(kSize);
    // The [=] row handler below copies this vector, so the handler keeps its own entries for as
    // long as the connection lives.
    const std::vector<legal::Entry> entries = legal::Entries();

    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("licenseList"));
    for (const legal::Entry& e : entries) list->addItem(e.Group + QStringLiteral(" · ") + e.Name);

    auto* pane = new QWidget;
    auto* paneColumn = new QVBoxLayout(pane);
    paneColumn->setContentsMargins(16, 8, 8, 0);
    auto* name = new ThemedText({}, "foreground", 16);
    name->setObjectName(QStringLiteral("licenseName"));
    name->setFontSource(theme::FontResource::BricolageBold);
    auto* summary = new QLabel;
    summary->setWordWrap(true);
    summary->setProperty("importance", "low");
    // A text view, not a word-wrapped label: whole notices run to 200,000
    // characters, which a label takes seconds to lay out.
    auto* text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("licenseText"));
    text->setAccessibleName(QStringLiteral("License text"));
    text->setReadOnly(true);
    text->setFrameShape(QFrame::NoFrame);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rule = new ThemedSurface("separator");
    rule->setFixedHeight(1);
    paneColumn->addWidget(name);
    paneColumn->addWidget(summary);
    paneColumn->addItem(layoutSpacer(4));
    paneColumn->addWidget(rule);
    paneColumn->addWidget(text, 1);

    QObject::connect(list, &QListWidget::currentRowChanged, dialog, [=](int row) {
        // A row of -1, meaning no selection, or one outside the vector is ignored.
        if (row < 0 || row >= static_cast<int>(entries.size())) return;
        const legal::Entry& e = entries[static_cast<std::size_t>(row)];
        name->setText(e.Name);
        summary->setText(e.License + QStringLiteral(" · ") + e.Copyright);
        text->setPlainText(e.Text);
    });
    // Set after the connect, so the first entry's text fills the pane.
    list->setCurrentRow(0);

    auto* split = new QSplitter;
    split->setHandleWidth(1);
    split->addWidget(list);
    split->addWidget(pane);
    // 700 × 0.44 gives 308 pixels for the list and 392 for the pane.
    const int listWidth = static_cast<int>(kSize.width() * kListShare);
    split->setSizes({listWidth, kSize.width() - listWidth});
    auto* column = new QVBoxLayout(dialog);
    column->addWidget(split, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    return dialog;
}

void showLicensesDialog(Controller& c) {
    QDialog* dialog = newLicensesDialog(c);
    dialog->exec();
    // The dialog is heap-allocated and parented to the window, so it is deleted here rather than
    // kept until the window goes.
    delete dialog;
}

}  // namespace qv::ui
