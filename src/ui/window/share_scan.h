#pragma once

namespace qv::ui {

class Controller;
class ShareDialog;

// Opens the share dialog over the counts of the current scan, or explains
// that there is nothing to share yet (then nullptr).
ShareDialog* shareScan(Controller& c);

}  // namespace qv::ui
