/*
 * Runs the modal export chooser: a caption, a title and a scope note, one option card per export
 * format built from its label and description, then Cancel and save buttons. The card list starts
 * on index 0. Once the dialog is accepted, the list's selected index is read and passed to onSave,
 * so onSave runs only after the dialog has closed.
 */
#include "ui/dialogs/export_chooser.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "export/format.h"
#include "theme/brand.h"
#include "ui/widgets/importance.h"
#include "ui/widgets/layout_spacer.h"
#include "ui/widgets/option_card_list.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/utf8_text.h"

namespace qv::ui {
namespace {

constexpr QSize kSize(560, 480);

}  // namespace

void showExportChooser(QWidget* window, int visibleRows, std::span<const exports::ExportFormat> formats,
                       const std::function<void(int format)>& onSave) {
    QDialog dialog(window);
    dialog.setWindowTitle(QStringLiteral("Export"));
    dialog.resize(kSize);
    auto* column = new QVBoxLayout(&dialog);
    const int padding = static_cast<int>(theme::size("padding"));
    column->setContentsMargins(padding * 3, padding * 3, padding * 3, padding * 3);
    column->setSpacing(padding);

    auto* caption = new ThemedText(QStringLiteral("SAVE RESULTS"), "placeholder", 11);
    caption->setFontSource(theme::FontResource::IBMPlexMonoMedium);
    column->addWidget(caption);
    auto* title = new ThemedText(QStringLiteral("Export visible results"), "foreground", 20);
    title->setFontSource(theme::FontResource::BricolageBold);
    column->addWidget(title);
    column->addItem(layoutSpacer(4));
    auto* scope = new QLabel(
        QStringLiteral("Export scope follows the current search and filter. Files are saved on your computer."));
    scope->setWordWrap(true);
    column->addWidget(scope);
    column->addItem(layoutSpacer(12));

    std::vector<OptionCardData> options;
    // Cards follow the order of formats, so a card's index is that format's index in the span.
    for (const exports::ExportFormat& format : formats) options.push_back({utf8Text(format.Label), utf8Text(format.Description)});
    // The selection is read once on accept rather than reported as it changes, so the change
    // callback does nothing.
    auto* list = new OptionCardList(options, 0, [](int) {});
    column->addWidget(list);
    column->addStretch(1);
    column->addItem(layoutSpacer(12));

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    setImportance(cancel, "medium");
    auto* save = new QPushButton(QStringLiteral("Choose save location…"));
    setImportance(save, "high");
    // With no visible rows the save button is neither enabled nor default, so the dialog can only
    // be cancelled.
    save->setEnabled(visibleRows > 0);
    save->setDefault(visibleRows > 0);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, &dialog, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(save);
    column->addLayout(actions);

    // A rejection returns without calling onSave.
    if (dialog.exec() != QDialog::Accepted) return;
    const int chosen = list->selected();
    onSave(chosen);
}

}  // namespace qv::ui
