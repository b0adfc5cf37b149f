#pragma once

class QWidget;

namespace qv::ui {

class Controller;

// The overview's account notice: Controller::noKeyNotice, which invites the
// user to connect an API key, and Controller::neutralNote, on how to read the
// results once one is connected; stacked, with the one for the stored key
// shown (Controller::refreshNoKeyNotice keeps it so).
QWidget* buildAccountNotice(Controller& c);

}  // namespace qv::ui
