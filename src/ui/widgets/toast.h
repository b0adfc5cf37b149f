#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>

namespace qv::ui {

class ThemedText;

// A short notice in the window's bottom-right corner, drawn in the inverse of
// the page's colours.
class Toast final : public QWidget {
public:
    Toast(const QString& message, QWidget* window);

    const ThemedText* label() const { return text_; }

    static constexpr std::chrono::milliseconds kDuration{3500};
    static constexpr int kMargin = 20;

private:
    ThemedText* text_;
};

// Replaces the toast in `current` (if any) by one showing `message` on
// `window`; it hides itself after kDuration unless it has been replaced.
void showToast(QWidget* window, QPointer<Toast>& current, const QString& message);

}  // namespace qv::ui
