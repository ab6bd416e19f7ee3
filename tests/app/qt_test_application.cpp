// The shared QApplication of the Qt tests.
#include "qt_test_application.h"

namespace pivora {

QApplication& testApplication() {
    static int argc = 1;
    static char name[] = "pivora_app_test";
    static char* argv[] = {name, nullptr};
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

QList<QWidget*> topLevelWidgetsNamed(const QString& name) {
    QList<QWidget*> named;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name) named.append(widget);
    }
    return named;
}

}  // namespace pivora
