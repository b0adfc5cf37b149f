/*
 * Gives every item the whole rectangle, then shrinks the last one by the padding on each side; the
 * minimum size is the last item's plus twice each padding.
 */
#include "ui/widgets/inset_layout.h"

namespace qv::ui {

InsetLayout::InsetLayout(qreal padX, qreal padY, QWidget* parent)
    : ItemListLayout(parent), padX_(qRound(padX)), padY_(qRound(padY)) {
    setContentsMargins(0, 0, 0, 0);
}

void InsetLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    for (QLayoutItem* item : items()) item->setGeometry(rect);
    // Overrides the full rectangle that the loop just gave the last item.
    if (!items().isEmpty()) items().last()->setGeometry(rect.adjusted(padX_, padY_, -padX_, -padY_));
}

QSize InsetLayout::minimumSize() const {
    const QSize content = items().isEmpty() ? QSize(0, 0) : items().last()->minimumSize();
    return content + QSize(2 * padX_, 2 * padY_);
}

}  // namespace qv::ui
