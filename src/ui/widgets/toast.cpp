#include "ui/widgets/toast.h"

#include <QTimer>

#include "theme/brand.h"
#include "ui/widgets/accessibility.h"
#include "ui/widgets/inset_layout.h"
#include "ui/widgets/themed_surface.h"
#include "ui/widgets/themed_text.h"

namespace qv::ui {

Toast::Toast(const QString& message, QWidget* window) : QWidget(window) {
    installAccessibility();
    auto* card = new ThemedSurface("foreground", this);
    card->setCornerRadius(theme::size("inputRadius"));
    text_ = new ThemedText(message, "inputBackground", 12, this);
    const qreal padding = theme::size("padding");
    auto* layout = new InsetLayout(padding * 1.5, padding, this);
    layout->addWidget(card);
    layout->addWidget(text_);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void showToast(QWidget* window, QPointer<Toast>& current, const QString& message) {
    if (current) current->deleteLater();
    auto* toast = new Toast(message, window);
    const QSize size = toast->minimumSizeHint();
    const QRect area = window->rect();
    toast->setGeometry(area.x() + area.width() - size.width() - Toast::kMargin,
                       area.y() + area.height() - size.height() - Toast::kMargin, size.width(), size.height());
    toast->show();
    toast->raise();
    // Screen readers speak an alert as it appears.
    notifyAccessible(toast, QAccessible::Alert);
    current = toast;
    // Each toast owns its timer, so a later one keeps its full time. A later
    // toast has replaced this one by the time the timer fires, or this one is
    // still the current toast and goes now.
    auto* lifetime = new QTimer(toast);
    lifetime->setObjectName(QStringLiteral("toastLifetime"));
    lifetime->setSingleShot(true);
    QObject::connect(lifetime, &QTimer::timeout, toast, [toast, &current] {
        if (current != toast) return;
        toast->deleteLater();
        current = nullptr;
    });
    lifetime->start(Toast::kDuration);
}

}  // namespace qv::ui
