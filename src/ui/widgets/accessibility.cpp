/*
 * Registers one accessibility factory that matches the custom widgets by dynamic type and wraps
 * each in an interface class. Single hides a widget's drawn parts so it reads as one object. Text
 * reads the painted text through function pointers, and Group lists only the non-surface children.
 * Pressable and its subclasses add a press action and checked or selected state, and Progress
 * exposes a 0–100 value. The notify functions send change events only while assistive technology
 * is listening.
 */
#include "ui/widgets/accessibility.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPushButton>
#include <QtMath>

#include "ui/widgets/badge_pill.h"
#include "ui/widgets/embedded_progress.h"
#include "ui/widgets/glyph_tile.h"
#include "ui/widgets/identity_cell.h"
#include "ui/widgets/option_card_list.h"
#include "ui/widgets/segmented_control.h"
#include "ui/widgets/sidebar_nav_button.h"
#include "ui/widgets/status_hover_target.h"
#include "ui/widgets/table_card_frame.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"
#include "ui/widgets/toast.h"

namespace qv::ui {
namespace {

// A name given by the page (setAccessibleName) wins over the painted text.
QString nameOr(const QWidget* widget, const QString& painted) {
    // An empty accessibleName counts as unset, so the painted text is read.
    return widget->accessibleName().isEmpty() ? painted : widget->accessibleName();
}

// A widget read as one object: the texts and surfaces it is drawn from are
// not objects of their own, or a screen reader would read them twice.
class Single : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;

    // Reports no children, so Qt does not expose the inner ThemedText or ThemedSurface widgets as
    // separate objects.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

// A plain text: `name` reads what the widget paints now.
template <typename Widget>
class Text final : public Single {
public:
    // `description` may be null; the description then comes from the base interface.
    Text(Widget* widget, QAccessible::Role role, QString (*name)(const Widget&), QString (*description)(const Widget&))
        : Single(widget, role), name_(name), description_(description) {}

    QString text(QAccessible::Text t) const override {
        const auto& w = static_cast<const Widget&>(*widget());
        // The name is computed on every query, so it follows text changes without caching.
        if (t == QAccessible::Name) return nameOr(&w, name_(w));
        // A description the page set itself takes precedence over the painted one.
        if (t == QAccessible::Description && description_ && widget()->accessibleDescription().isEmpty()) {
            return description_(w);
        }
        return Single::text(t);
    }

private:
    QString (*name_)(const Widget&);
    QString (*description_)(const Widget&);
};

// A grouping whose themed surfaces are only its background: its children are
// the other widgets in it.
class Group final : public QAccessibleWidget {
public:
    explicit Group(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}

    // Recomputed on each call, in the order of widget()->children(), so child() and indexOfChild()
    // agree.
    int childCount() const override { return static_cast<int>(parts().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> all = parts();
        return index >= 0 && index < all.size() ? QAccessible::queryAccessibleInterface(all[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Non-widget objects give -1, and so does any widget not in parts(), because indexOf
        // returns -1.
        return child && child->object() && child->object()->isWidgetType()
                   ? static_cast<int>(parts().indexOf(static_cast<QWidget*>(child->object())))
                   : -1;
    }

private:
    // Leaves out child windows and ThemedSurface backgrounds; every other direct child widget is a
    // part.
    QList<QWidget*> parts() const {
        QList<QWidget*> out;
        for (QObject* o : widget()->children()) {
            if (!o->isWidgetType()) continue;
            auto* w = static_cast<QWidget*>(o);
            if (!w->isWindow() && !dynamic_cast<ThemedSurface*>(w)) out.append(w);
        }
        return out;
    }
};

// A custom button pressed through the action interface like a stock one.
class Pressable : public Single {
public:
    Pressable(QAbstractButton* button, QAccessible::Role role) : Single(button, role) {}

    QAccessible::State state() const override {
        QAccessible::State s = Single::state();
        // Always checkable; whether it is checked comes from the subclass.
        s.checkable = true;
        s.checked = checked();
        return s;
    }
    QStringList actionNames() const override {
        // The press action comes first, followed by the base actions.
        return QStringList{pressAction()} + Single::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != pressAction()) return Single::doAction(action);
        // Other actions go to the base. A press on a disabled button is ignored; otherwise click()
        // acts as a mouse click would.
        if (widget()->isEnabled()) static_cast<QAbstractButton*>(widget())->click();
    }

protected:
    virtual bool checked() const = 0;
};

// A choice that reads as selected while it is checked.
class SelectedWhileChecked : public Pressable {
public:
    using Pressable::Pressable;

    QAccessible::State state() const override {
        QAccessible::State s = Pressable::state();
        s.selectable = true;
        // Selected follows checked exactly.
        s.selected = s.checked;
        return s;
    }
};

// A sidebar entry is the tab of its page: checked and selected while active.
class NavTab final : public SelectedWhileChecked {
public:
    explicit NavTab(SidebarNavButton* button) : SelectedWhileChecked(button, QAccessible::PageTab) {}

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? nameOr(widget(), button()->text()) : Pressable::text(t);
    }

private:
    const SidebarNavButton* button() const { return static_cast<const SidebarNavButton*>(widget()); }
    // Checked means the page this entry leads to is active.
    bool checked() const override { return button()->isActive(); }
};

// A button that also implements SelectableCard; card_ is the same object seen through that
// interface, and it supplies the name, description and checked state.
class CardRadio final : public SelectedWhileChecked {
public:
    CardRadio(QAbstractButton* button, const SelectableCard* card)
        : SelectedWhileChecked(button, QAccessible::RadioButton), card_(card) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return nameOr(widget(), card_->cardName());
        // The card's description is used even when it is empty, unless the page set its own.
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty()) return card_->cardDescription();
        return Pressable::text(t);
    }

private:
    bool checked() const override { return card_->isSelected(); }

    const SelectableCard* card_;
};

// A segment of a segmented control: one choice of several.
class Segment final : public Pressable {
public:
    Segment(QAbstractButton* button, const SegmentedControl* control)
        : Pressable(button, QAccessible::RadioButton), control_(control) {}

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? nameOr(widget(), static_cast<QAbstractButton*>(widget())->text())
                                      : Pressable::text(t);
    }

private:
    bool checked() const override {
        const int selected = control_->selected();
        // An index of -1 or one out of range means no segment is checked; otherwise only the
        // button at the selected index is checked.
        return selected >= 0 && selected < control_->count() && control_->button(selected) == widget();
    }

    const SegmentedControl* control_;
};

// Reads 0 to 100 while the bar fills; while the band moves it is busy and,
// like a stock busy indicator, has the range 0 to 0.
class Progress final : public Single, public QAccessibleValueInterface {
public:
    explicit Progress(EmbeddedProgress* bar) : Single(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // Without this, Qt would not offer the value queries below to assistive technology.
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return Single::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State s = Single::state();
        s.busy = bar()->isIndeterminate();
        return s;
    }
    QString text(QAccessible::Text t) const override {
        // While the bar is determinate the value reads as, for example, "42%"; while busy it falls
        // back to the base text.
        if (t == QAccessible::Value && !bar()->isIndeterminate()) return QStringLiteral("%1%").arg(percent());
        return Single::text(t);
    }

    // While busy, both the value and the maximum are 0, giving the 0-to-0 range of a busy
    // indicator.
    QVariant currentValue() const override { return bar()->isIndeterminate() ? 0 : percent(); }
    // Read-only: assistive technology cannot set the value.
    void setCurrentValue(const QVariant&) override {}
    QVariant maximumValue() const override { return bar()->isIndeterminate() ? 0 : 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    const EmbeddedProgress* bar() const { return static_cast<const EmbeddedProgress*>(widget()); }
    // The value is 0 to 1, clamped in setValue; 0.425 rounds to 43.
    int percent() const { return qRound(bar()->value() * 100); }
};

// The hover target draws nothing and only repeats the status line it lies
// over, so assistive technology passes it by.
class Invisible final : public Single {
public:
    using Single::Single;

    QAccessible::State state() const override {
        QAccessible::State s = Single::state();
        s.invisible = true;
        return s;
    }
};

// Each getter reads the label's current text at query time.
QString themedTextName(const ThemedText& w) { return w.text(); }
QString badgeName(const BadgePill& w) { return w.label()->text(); }
QString toastName(const Toast& w) { return w.label()->text(); }
QString identityName(const IdentityCell& w) { return w.nameLabel()->text(); }
QString identitySubtitle(const IdentityCell& w) { return w.subtitleLabel()->text(); }

// Our widgets have no metaobject of their own, so they are told apart by type
// rather than by the class name Qt passes.
QAccessibleInterface* factory(const QString&, QObject* object) {
    // Returning null leaves the object to other factories or Qt's default interface.
    if (!object || !object->isWidgetType()) return nullptr;
    auto* w = static_cast<QWidget*>(object);
    // The first matching cast wins, so the order of these checks decides the role of a widget that
    // matches more than one type.
    if (auto* t = dynamic_cast<ThemedText*>(w)) {
        return new Text<ThemedText>(t, QAccessible::StaticText, themedTextName, nullptr);
    }
    if (auto* p = dynamic_cast<BadgePill*>(w)) {
        return new Text<BadgePill>(p, QAccessible::StaticText, badgeName, nullptr);
    }
    if (auto* c = dynamic_cast<IdentityCell*>(w)) {
        return new Text<IdentityCell>(c, QAccessible::StaticText, identityName, identitySubtitle);
    }
    if (auto* t = dynamic_cast<Toast*>(w)) return new Text<Toast>(t, QAccessible::AlertMessage, toastName, nullptr);
    // A glyph tile is a graphic with no children and no name taken from its drawing.
    if (dynamic_cast<GlyphTile*>(w)) return new Single(w, QAccessible::Graphic);
    if (auto* b = dynamic_cast<EmbeddedProgress*>(w)) return new Progress(b);
    if (auto* b = dynamic_cast<SidebarNavButton*>(w)) return new NavTab(b);
    // The widget must also be a QAbstractButton, because pressing it calls click().
    if (auto* card = dynamic_cast<SelectableCard*>(w); card && qobject_cast<QAbstractButton*>(w)) {
        return new CardRadio(static_cast<QAbstractButton*>(w), card);
    }
    // A SegmentedControl becomes a Group here, before the segment check below, so its push-button
    // children are exposed individually.
    if (dynamic_cast<OptionCardList*>(w) || dynamic_cast<SegmentedControl*>(w) || dynamic_cast<TableCardFrame*>(w) ||
        dynamic_cast<ThemedSurface*>(w)) {
        return new Group(w);
    }
    if (dynamic_cast<StatusHoverTarget*>(w)) return new Invisible(w, QAccessible::Client);
    // Only QPushButton children whose parent widget is a SegmentedControl become segments; a
    // widget with no parent fails the cast.
    if (auto* control = dynamic_cast<SegmentedControl*>(w->parentWidget()); control && qobject_cast<QPushButton*>(w)) {
        return new Segment(static_cast<QAbstractButton*>(w), control);
    }
    return nullptr;
}

}  // namespace

void installAccessibility() {
    // The function-local static is initialised once, so the many constructors that call this
    // register the factory only on the first call.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

void notifyAccessible(QObject* object, QAccessible::Event event) {
    // No event is built while no assistive technology is active.
    if (!QAccessible::isActive()) return;
    QAccessibleEvent e(object, event);
    QAccessible::updateAccessibility(&e);
}

void notifyAccessibleState(QObject* object, QAccessible::State changed) {
    if (!QAccessible::isActive()) return;
    // `changed` carries only the flags that flipped, not the full state.
    QAccessibleStateChangeEvent e(object, changed);
    QAccessible::updateAccessibility(&e);
}

void notifyAccessibleValue(QObject* object, const QVariant& value) {
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent e(object, value);
    QAccessible::updateAccessibility(&e);
}

}  // namespace qv::ui
