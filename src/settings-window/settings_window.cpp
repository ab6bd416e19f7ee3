// The settings window's frame around the settings view.
#include "settings-window/settings_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "settings-window/close_key.h"

namespace pivora {

// Wraps the settings view in a scroll area that scrolls only vertically, and reports what happens
// to the window through the hooks. Key presses go to a hook while it is capturing; activation,
// moves, resizes and closing are passed on from their event handlers. One event filter serves two
// objects: the view, whose layout changes may raise the window's minimum width, and the native
// window, whose expose events are reported.
SettingsWindow::SettingsWindow(Hooks hooks)
    : QWidget(nullptr, Qt::Window), hooks_(std::move(hooks)), scroll_(new QScrollArea(this)) {
    setObjectName("settingsWindow");
    setWindowTitle(QString::fromUtf8("オストレル 設定"));
    setMinimumSize(minimumWidth, minimumHeight);
    scroll_->setObjectName("settingsScrollArea");
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFrameShape(QFrame::NoFrame);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    closeOnCtrlW(*this);
}

void SettingsWindow::setView(QWidget* view) {
    // The scroll area takes ownership of the view and deletes the one it held before.
    scroll_->setWidget(view);
    view->installEventFilter(this);
    followViewsMinimumWidth();
}

// Nothing scrolls sideways: the window is never narrower than the view's widest row.
void SettingsWindow::followViewsMinimumWidth() {
    const QWidget* shown = view();
    if (!shown) return;
    const int bar = scroll_->verticalScrollBar()->sizeHint().width();
    // Room for the scroll bar is counted even while it is hidden, so its appearing never cuts a
    // row: a row of 700 and a bar of 14 ask for 714, unless the fixed minimum is larger.
    const int width = std::max(minimumWidth, shown->minimumSizeHint().width() + bar);
    if (width != QWidget::minimumWidth()) setMinimumWidth(width);
}

QWidget* SettingsWindow::view() const { return scroll_->widget(); }

bool SettingsWindow::event(QEvent* event) {
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (key && hooks_.capturing()) {
        // Taking the override keeps QShortcut and Tab from seeing the press.
        if (event->type() == QEvent::KeyPress) hooks_.keyPressed(static_cast<const QKeyEvent&>(*event));
        // Both event kinds are consumed, but only the press reaches the hook, so the override does
        // not report the same key twice.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void SettingsWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The event type is the same for gaining and losing activation; the window's present state
    // tells which.
    const bool deactivated = event->type() == QEvent::ActivationChange && !isActiveWindow();
    const bool minimised = event->type() == QEvent::WindowStateChange && isMinimized();
    if ((deactivated || minimised) && hooks_.leftBehind) hooks_.leftBehind();
    const bool activated = event->type() == QEvent::ActivationChange && isActiveWindow();
    if (activated && hooks_.activated) hooks_.activated();
}

void SettingsWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (hooks_.moved) hooks_.moved();
}

void SettingsWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize is reported through the same hook as a move.
    if (hooks_.moved) hooks_.moved();
}

// The native window is there once shown; its expose events are the window's, not the widget's.
void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWindow* window = windowHandle();
    if (!window) return;
    window->installEventFilter(this);
    // The window can be shown many times; the flag keeps the signal connected once.
    if (hooks_.screenChanged && !followsScreens_) {
        followsScreens_ = true;
        connect(window, &QWindow::screenChanged, this, [this] { hooks_.screenChanged(); });
    }
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::LayoutRequest) {
        // The filter runs before the view handles the request, so the new minimum is read once the
        // event loop is back.
        QTimer::singleShot(0, this, [this] { followViewsMinimumWidth(); });
    }
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed() && hooks_.exposed) {
        hooks_.exposed();
    }
    return QWidget::eventFilter(watched, event);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    if (hooks_.closing) hooks_.closing();
    QWidget::closeEvent(event);
}

}  // namespace pivora
