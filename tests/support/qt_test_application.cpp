// The shared QApplication of the Qt tests.
#include "support/qt_test_application.h"

namespace pivora {

QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "pivora_app_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

}  // namespace pivora
