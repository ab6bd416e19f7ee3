// The settings window's frame around the settings view.
#include "settings-window/settings_window.h"

#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace pivora {

SettingsWindow::SettingsWindow(std::function<bool()> capturing, KeyHandler keyPressed, std::function<void()> closing)
    : QWidget(nullptr, Qt::Window),
      capturing_(std::move(capturing)),
      keyPressed_(std::move(keyPressed)),
      closing_(std::move(closing)),
      scroll_(new QScrollArea(this)) {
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
    // The desktop's usual key for closing a window.
    auto* close = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void SettingsWindow::setView(QWidget* view) { scroll_->setWidget(view); }

QWidget* SettingsWindow::view() const { return scroll_->widget(); }

bool SettingsWindow::event(QEvent* event) {
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
    if (key && capturing_()) {
        // Taking the override keeps QShortcut and Tab from seeing the press.
        if (event->type() == QEvent::KeyPress) keyPressed_(static_cast<const QKeyEvent&>(*event));
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
    if (closing_) closing_();
    QWidget::closeEvent(event);
}

}  // namespace pivora
