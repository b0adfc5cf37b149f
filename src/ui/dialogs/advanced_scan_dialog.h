#pragma once

#include <functional>

class QWidget;

namespace qv::ui {

// The modal "Find devices a standard scan may miss" dialog; "Run advanced
// scan" closes it and then calls `onConfirm`.
void showAdvancedScanDialog(QWidget* window, const std::function<void()>& onConfirm);

}  // namespace qv::ui
