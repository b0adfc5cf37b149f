/*
 * Tracks whether the desktop prefers a dark colour scheme and restyles the app when that
 * preference changes while the theme follows the system. watchSystemScheme first guesses from the
 * palette Qt started with. If a session bus is connected, it subscribes a SchemeListener to the
 * portal's SettingChanged signal and asks the portal for the current value without blocking. Both
 * D-Bus paths end in SchemeListener::apply, which feeds setSystemPrefersDark. The preference is
 * held in an atomic flag that systemPrefersDark reads.
 */
#include "theme/system_scheme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPalette>

#include <atomic>

#include "theme/brand.h"
#include "theme/scheme_listener.h"

namespace qv::theme {
namespace {

std::atomic<bool> prefersDark{false};

constexpr auto kService = "org.freedesktop.portal.Desktop";
constexpr auto kPath = "/org/freedesktop/portal/desktop";
constexpr auto kInterface = "org.freedesktop.portal.Settings";

}  // namespace

bool systemPrefersDark() { return prefersDark.load(); }

void setSystemPrefersDark(QApplication& app, bool dark) {
    // exchange returns the previous value, so a repeated report of the same preference changes
    // nothing and never restyles.
    const bool changed = prefersDark.exchange(dark) != dark;
    // When the user picked light or dark outright, the flag is still recorded but the app is left
    // as it is.
    if (changed && currentVariant() == Variant::System) reapply(app);
}

SchemeListener::SchemeListener(QApplication& app) : QObject(&app), app_(app) {}

void SchemeListener::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    // The portal signals changes of every setting in every group; everything except the appearance
    // color-scheme is ignored.
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
        apply(value.variant());
    }
}

// 1 asks for dark, 2 for light, 0 states no preference (light).
void SchemeListener::apply(const QVariant& scheme) {
    // Any value other than 1 counts as light, including one that toUInt cannot convert and turns
    // into 0.
    setSystemPrefersDark(app_, scheme.toUInt() == 1);
}

void watchSystemScheme(QApplication& app) {
    // Until the desktop answers, judge by the palette Qt started with.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    // Lightness is on a 0..255 scale, so a window colour darker than the midpoint counts as a dark
    // preference.
    prefersDark.store(window.lightness() < 128);

    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus the palette guess is the final answer and no listener is made.
    if (!bus.isConnected()) return;
    auto* listener = new SchemeListener(app);
    // The D-Bus connect takes an old-style SLOT signature, so the slot's argument types must match
    // the signal exactly.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), listener,
                SLOT(settingChanged(QString, QString, QDBusVariant)));

    QDBusMessage read = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    read << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme");
    // The watcher is a child of the listener; the call gives up after 2000 ms.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(read, 2000), listener);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, listener, [listener](QDBusPendingCallWatcher* w) {
        const QDBusPendingReply<QDBusVariant> reply = *w;
        // On a timeout or an error reply the palette guess is kept.
        if (reply.isValid()) {
            // Read wraps the value in a second variant.
            QVariant value = reply.value().variant();
            if (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
            listener->apply(value);
        }
        // deleteLater, not delete, because the watcher is still emitting finished here.
        w->deleteLater();
    });
}

}  // namespace qv::theme
