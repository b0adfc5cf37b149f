#pragma once

#include <QIcon>
#include <QString>

#include <functional>

namespace qv::ui {

// One item of a pop-up menu. A separator ignores every other field.
struct MenuEntry {
    QString Label;
    QIcon Icon;  // null: no icon
    bool Disabled = false;
    bool Separator = false;
    std::function<void()> Action;  // may be empty
};

}  // namespace qv::ui
