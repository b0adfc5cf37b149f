#pragma once

#include <QAccessible>

namespace qv::ui {

// Gives the custom widgets, which paint their own texts, a role and those
// texts on the accessibility bus, so that screen readers and AT-SPI tests can
// read them. Every custom widget calls it when it is made; only the first call
// registers anything.
void installAccessibility();

// A button drawn as a card that is one choice of several: read as a radio
// button, checked and selected while selected, named and described by the
// texts it paints unless the page set its own.
class SelectableCard {
public:
    virtual QString cardName() const = 0;
    virtual QString cardDescription() const = 0;
    virtual bool isSelected() const = 0;

protected:
    ~SelectableCard() = default;
};

// These tell assistive technology what changed on `object`; they do nothing
// while none listens.
// A name or description changed (`event` is NameChanged or DescriptionChanged).
void notifyAccessible(QObject* object, QAccessible::Event event);
// The states set in `changed` flipped.
void notifyAccessibleState(QObject* object, QAccessible::State changed);
// The value (of a progress bar) is now `value`.
void notifyAccessibleValue(QObject* object, const QVariant& value);

}  // namespace qv::ui
