#pragma once

class QWidget;

namespace qv::ui {

// Sets a button's or label's importance ("high", "medium", "low", "danger",
// and for labels also "success"; any other value is the normal look),
// which the application's style sheet draws, and restyles it at once.
void setImportance(QWidget* widget, const char* importance);

}  // namespace qv::ui
