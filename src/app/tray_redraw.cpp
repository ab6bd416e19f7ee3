// Drawing the tray icon again once its host has shown it.
#include "app/tray_redraw.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace pivora {
namespace {

// Qt's own window for a tray icon on X11: a frameless widget of that class, which the tray
// host embeds. Another platform's tray icon has no such window and is not drawn again.
bool isTrayIconWindow(QObject* object) {
    const auto* window = qobject_cast<QWindow*>(object);
    if (!window || !window->handle()) return false;
    const QWidget* widget = QWidget::find(window->winId());
    return widget && widget->inherits("QSystemTrayIconSys");
}

}  // namespace

TrayRedraw::TrayRedraw(std::function<void()> redraw) : redraw_(std::move(redraw)) {
    timer_.setSingleShot(true);
    timer_.setInterval(delayMs);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { redraw_(); });
    qApp->installEventFilter(this);
}

TrayRedraw::~TrayRedraw() { qApp->removeEventFilter(this); }

bool TrayRedraw::eventFilter(QObject* watched, QEvent* event) {
    // The host maps the icon as it embeds it, again whenever it remaps it, and a new host
    // embeds it anew: each shows the window, each first drawing after it may be lost.
    if (event->type() == QEvent::Expose && isTrayIconWindow(watched)) timer_.start();
    return false;
}

}  // namespace pivora
