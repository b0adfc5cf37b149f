#include <gtest/gtest.h>

#include <QDialog>
#include <QPlainTextEdit>
#include <QListWidget>

#include "legal/entries.h"
#include "ui/dialogs/licenses_dialog.h"
#include "ui/widgets/themed_text.h"
#include "ui/window/window_fixture.h"

namespace qv::ui {
namespace {

using testing::WindowTest;

TEST(LegalEntries, ListTheFontsFirstThenTheSoftwareWithFullNotices) {
    const std::vector<legal::Entry> entries = legal::Entries();
    ASSERT_GE(entries.size(), 4u);
    const char* fonts[] = {"Bricolage Grotesque", "Public Sans", "IBM Plex Mono"};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const legal::Entry& e = entries[i];
        // The first three entries are the fonts in this order and the rest are software; ASSERT_GE
        // above demands at least one software entry.
        EXPECT_EQ(e.Group, i < 3 ? QStringLiteral("Fonts") : QStringLiteral("Software")) << i;
        if (i < 3) {
            EXPECT_EQ(e.Name, QLatin1String(fonts[i]));
            EXPECT_EQ(e.License, QStringLiteral("SIL Open Font License 1.1"));
            EXPECT_TRUE(e.Text.contains(QStringLiteral("SIL OPEN FONT LICENSE Version 1.1")));
        }
        EXPECT_FALSE(e.Copyright.isEmpty()) << e.Name.toStdString();
        // More than 500 characters is taken as the full notice rather than a short reference to
        // it.
        EXPECT_GT(e.Text.size(), 500) << e.Name.toStdString() << " has its full notice";
    }
}

TEST_F(WindowTest, LicensesDialogOpensOnTheFirstFontAndFollowsTheList) {
    open();
    // Held in a unique_ptr so the dialog is deleted when the test ends.
    std::unique_ptr<QDialog> dialog(newLicensesDialog(c()));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Third-party licenses"));
    EXPECT_EQ(dialog->size(), QSize(700, 500));
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("licenseList"));
    auto* name = dialog->findChild<ThemedText*>(QStringLiteral("licenseName"));
    auto* text = dialog->findChild<QPlainTextEdit*>(QStringLiteral("licenseText"));
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Fonts · Bricolage Grotesque"));
    EXPECT_EQ(name->text(), QStringLiteral("Bricolage Grotesque"));
    EXPECT_EQ(text->toPlainText(), legal::Entries().front().Text);
    // Changing the current row alone must update the name label.
    list->setCurrentRow(3);
    EXPECT_EQ(name->text(), legal::Entries()[3].Name);
}

}  // namespace
}  // namespace qv::ui
