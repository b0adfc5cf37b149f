#pragma once

namespace qv::app {

// Creates the application, shows the main window and runs the event loop.
int runDesktop(int argc, char** argv);

}  // namespace qv::app
