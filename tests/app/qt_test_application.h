// The one QApplication of a Qt test program, created at first use on the test thread and
// kept to the end of the program.
#pragma once

#include <QApplication>
#include <QList>
#include <QString>
#include <QWidget>

namespace pivora {

QApplication& testApplication();

// The top-level widgets with this object name.
QList<QWidget*> topLevelWidgetsNamed(const QString& name);

}  // namespace pivora
