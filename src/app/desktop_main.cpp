#include "app/desktop_main.h"

#include <QApplication>
#include <QMainWindow>

#include "app/metadata.h"

namespace qv::app {

int runDesktop(int argc, char** argv) {
    QApplication::setApplicationName(kAppName);
    QApplication::setApplicationVersion(kAppVersion);
    QApplication::setOrganizationDomain("quorvalan.com");
    QApplication application(argc, argv);
    QGuiApplication::setDesktopFileName(kAppID);

    QMainWindow window;
    window.setWindowTitle(kAppName);
    window.resize(1120, 660);
    window.show();
    return QApplication::exec();
}

}  // namespace qv::app
