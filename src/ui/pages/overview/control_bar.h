#pragma once

class QWidget;

namespace qv::ui {

class Controller;

// The card with the interface picker, "Advanced scan" and the scan button
// with its embedded progress bar.
QWidget* buildControlBar(Controller& c);

// The device and vendor counts at the left, the status line at the right.
QWidget* buildScanMetaRow(Controller& c);

}  // namespace qv::ui
