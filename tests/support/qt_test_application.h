// The one QApplication of a Qt test program, created at first use on the test thread and
// kept to the end of the program.
#pragma once

#include <QApplication>
#include <QList>
#include <QString>
#include <QWidget>

namespace pivora {

QApplication& testApplication();

// Ctrl+W typed into the shown `window` as the user types it, through the shortcut map: the
// window is made the active one first, as a click on it would. False when it did not become
// active.
bool typeCtrlW(QWidget& window);

// The top-level widgets of type W with this object name.
template <class W = QWidget>
QList<W*> topLevelWidgetsNamed(const QString& name) {
    QList<W*> named;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (W* typed = qobject_cast<W*>(widget); typed && widget->objectName() == name) named.append(typed);
    }
    return named;
}

}  // namespace pivora
