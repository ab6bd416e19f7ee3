// Ctrl+W on our windows.
#include "settings-window/close_key.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace pivora {

void closeOnCtrlW(QWidget& window) {
    // The window is the shortcut's parent and deletes it. Closing through close() still sends a
    // close event.
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), &window);
    QObject::connect(close, &QShortcut::activated, &window, &QWidget::close);
}

}  // namespace pivora
