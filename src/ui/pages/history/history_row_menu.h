#pragma once

#include <QPoint>

#include <string>
#include <vector>

#include "history/history.h"
#include "ui/widgets/menu_entry.h"

namespace qv::ui {

class Controller;
class PopupMenu;

// The menu of a saved device: its copy actions and its page on the service's
// website under `baseURL` (the website when empty). There is no lookup: a
// saved device is not looked up again, and a link that cannot be built is
// ignored.
std::vector<MenuEntry> buildHistoryRowMenu(Controller& c, const std::string& baseURL, const history::Device& device);
PopupMenu* showHistoryRowMenu(Controller& c, const std::string& baseURL, QPoint globalPos,
                              const history::Device& device);

}  // namespace qv::ui
