#include "ui/widgets/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace qv::ui {
namespace {

// One pixel in the window's corner that draws nothing: a notification for
// assistive technology, whose name is the last announcement.
class Announcement final : public QWidget {
public:
    Announcement() {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
};

class AnnouncementAccessible final : public QAccessibleWidget {
public:
    explicit AnnouncementAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::Notification) {}
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
};

QAccessibleInterface* factory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (auto* note = dynamic_cast<Announcement*>(static_cast<QWidget*>(object))) return new AnnouncementAccessible(note);
    return nullptr;
}

Announcement* announcementOf(QWidget* window) {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
    for (QObject* child : window->children()) {
        if (auto* note = dynamic_cast<Announcement*>(child)) return note;
    }
    // Made first, placed after: an accessibility event during construction
    // would fix its interface before the factory can recognise it.
    auto* note = new Announcement;
    note->setParent(window);
    note->setGeometry(0, 0, 1, 1);
    note->show();
    return note;
}

void notify(QObject* object, QAccessible::Event event) {
    QAccessibleEvent e(object, event);
    QAccessible::updateAccessibility(&e);
}

}  // namespace

void announce(QWidget* near, const QString& text) {
    if (!near || text.isEmpty()) return;
    Announcement* note = announcementOf(near->window());
    // Screen readers read a notification as it appears: on the bus it goes
    // and comes back with its new text (Qt 6.4 passes no alert or
    // announcement event to AT-SPI).
    notify(note, QAccessible::ObjectHide);
    note->setAccessibleName(text);
    notify(note, QAccessible::ObjectShow);
}

}  // namespace qv::ui
