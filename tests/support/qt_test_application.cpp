// The shared QApplication of the Qt tests.
#include "support/qt_test_application.h"

#include <QTest>

namespace pivora {

QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "pivora_app_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

bool typeCtrlW(QWidget& window) {
    window.activateWindow();
    if (!QTest::qWaitForWindowActive(&window)) return false;
    QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    return true;
}

}  // namespace pivora
