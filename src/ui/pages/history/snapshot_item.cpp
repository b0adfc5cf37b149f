#include "ui/pages/history/snapshot_item.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "theme/brand.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {
namespace {

// The card is read as one object: its texts are its name and description,
// not children of their own, or a screen reader would read them twice.
class SnapshotAccessible final : public QAccessibleWidget {
public:
    explicit SnapshotAccessible(HistorySnapshotItem* item) : QAccessibleWidget(item, QAccessible::RadioButton) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return item()->label();
        if (t == QAccessible::Description) return item()->subnet() + QStringLiteral(", ") + item()->caption();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.selectable = true;
        s.checked = item()->isSelected();
        s.selected = item()->isSelected();
        return s;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
        if (action != pressAction()) return QAccessibleWidget::doAction(action);
        if (widget()->isEnabled()) static_cast<HistorySnapshotItem*>(widget())->click();
    }

private:
    const HistorySnapshotItem* item() const { return static_cast<const HistorySnapshotItem*>(widget()); }
};

QAccessibleInterface* snapshotFactory(const QString&, QObject* object) {
    if (auto* item = dynamic_cast<HistorySnapshotItem*>(object)) return new SnapshotAccessible(item);
    return nullptr;
}

ThemedText* cardText(const QString& text, const char* colour, qreal size, theme::FontResource font, QWidget* parent) {
    auto* t = new ThemedText(text, colour, size, parent);
    t->setFontSource(font);
    t->setElided(true);
    return t;
}

}  // namespace

HistorySnapshotItem::HistorySnapshotItem(const QString& label, const QString& subnet, const QString& caption,
                                         bool selected, QWidget* parent)
    : FocusableButton(parent), selected_(selected) {
    installAccessibility();
    static const bool registered = [] {
        QAccessible::installFactory(snapshotFactory);
        return true;
    }();
    (void)registered;
    label_ = cardText(label, "foreground", 14, theme::FontResource::PublicSansSemiBold, this);
    subnet_ = cardText(subnet, "placeholder", 11, theme::FontResource::IBMPlexMonoMedium, this);
    caption_ = cardText(caption, "placeholder", 12, theme::FontResource::PublicSansMedium, this);
    auto* column = new QVBoxLayout(this);
    const int padding = static_cast<int>(theme::size("padding"));
    column->setContentsMargins(padding + 2, padding, padding + 2, padding);
    column->setSpacing(2);
    column->addWidget(label_);
    column->addWidget(subnet_);
    column->addWidget(caption_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    updateFocusPolicy();
}

void HistorySnapshotItem::updateFocusPolicy() {
    // One Tab stop for the whole list; Up and Down move within it.
    setFocusPolicy(selected_ ? Qt::StrongFocus : Qt::ClickFocus);
}

void HistorySnapshotItem::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    updateFocusPolicy();
    update();
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    notifyAccessibleState(this, changed);
}

const QString& HistorySnapshotItem::label() const { return label_->text(); }
const QString& HistorySnapshotItem::subnet() const { return subnet_->text(); }
const QString& HistorySnapshotItem::caption() const { return caption_->text(); }

QSize HistorySnapshotItem::sizeHint() const { return layout()->minimumSize(); }
QSize HistorySnapshotItem::minimumSizeHint() const { return layout()->minimumSize(); }

void HistorySnapshotItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    ThemedSurface::paint(painter, rect(), selected_ ? "selection" : "inputBackground",
                         selected_ ? "primary" : "inputBorder", 1, CornerRadii::all(theme::size("inputRadius")));
    paintFocusRing(painter, theme::size("inputRadius"));
}

void HistorySnapshotItem::keyPressEvent(QKeyEvent* event) {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
        if (onStep_) onStep_(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    FocusableButton::keyPressEvent(event);
}

}  // namespace qv::ui
