#include "ui/widgets/table_card_frame.h"

#include "theme/brand.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/inset_layout.h"
#include "ui/widgets/themed_surface.h"

namespace qv::ui {

TableCardFrame::TableCardFrame(QWidget* content, QWidget* parent) : QWidget(parent) {
    installAccessibility();
    auto* card = new ThemedSurface("inputBackground", this);
    card->setStroke("inputBorder", 1);
    card->setCornerRadius(theme::size("cardRadius"));
    // The content sits inside the 1-unit outline so the cells' rounded outer
    // corners meet it.
    auto* layout = new InsetLayout(1, 1, this);
    layout->addWidget(card);
    layout->addWidget(content);
}

}  // namespace qv::ui
