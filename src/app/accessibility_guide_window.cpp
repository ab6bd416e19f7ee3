// The guide's window.
#include "app/accessibility_guide_window.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include "app_info.h"
#include "settings-window/close_key.h"

namespace pivora {
namespace {

QLabel* text(const std::string& content, qreal scale, bool bold = false) {
    // Made without a parent; the window owns the label once build() adds it to the layout.
    auto* label = new QLabel(QString::fromStdString(content));
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

}  // namespace

AccessibilityGuideController::AccessibilityGuideController(Defaults& defaults, std::function<bool()> check)
    : model_(defaults, std::move(check)) {
    recheck_.setInterval(recheckMs);
    QObject::connect(&recheck_, &QTimer::timeout, &recheck_, [this] { refresh(); });
}

// Defined here, where QWidget is a complete type, as the unique_ptr needs to delete the window.
AccessibilityGuideController::~AccessibilityGuideController() = default;

void AccessibilityGuideController::start(std::function<void()> onGranted) {
    // The hook goes in first, because the launch check on the next line may already find access
    // and run it.
    model_.onGranted = std::move(onGranted);
    if (model_.shouldShowAtLaunch()) show();
}

void AccessibilityGuideController::refresh() {
    model_.refresh();
    update();
}

void AccessibilityGuideController::update() {
    // The label is null until build() has run, while refresh() may come before the guide was ever
    // shown.
    if (message_) message_->setText(QString::fromStdString(model_.message()));
    if (!model_.trusted()) return;
    recheck_.stop();
    // Closing only hides the window, which window_ still owns, so a later show() uses it again.
    if (window_) window_->close();
}

void AccessibilityGuideController::show() {
    // Checking before building means that no window is made when access is already granted.
    refresh();
    if (model_.trusted()) return;
    if (!window_) build();
    window_->show();
    window_->raise();
    window_->activateWindow();
    recheck_.start();
}

void AccessibilityGuideController::build() {
    const std::string name = AppInfo::displayName;
    window_ = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    window_->setObjectName("accessibilityGuideWindow");
    window_->setWindowTitle(QString::fromStdString(name + "のアクセシビリティ許可"));
    closeOnCtrlW(*window_);
    auto* layout = new QVBoxLayout(window_.get());
    layout->setContentsMargins(22, 22, 22, 22);
    layout->setSpacing(14);
    layout->addWidget(text(name + "はウインドウマネージャーの起動を待っています", 1.15, true));
    layout->addWidget(
        text("ほかのアプリのウインドウを読み取って動かすには、EWMH に対応したウインドウマネージャー"
             "（openbox、xfwm4、KWin など）が必要です。起動すると、この画面は自動で閉じます。",
             1.0));
    // The plain pointer stays valid because the window that owns the label is kept as long as the
    // controller.
    message_ = text(model_.message(), 0.95);
    message_->setObjectName("accessibilityGuideMessage");
    layout->addWidget(message_);
    auto* confirm = new QPushButton(QString::fromUtf8("再確認"));
    confirm->setObjectName("accessibilityGuideConfirmButton");
    // With the window as context, the connection and its use of this end when the window is
    // destroyed.
    QObject::connect(confirm, &QPushButton::clicked, window_.get(), [this] {
        model_.confirm();
        update();
    });
    layout->addWidget(confirm, 0, Qt::AlignLeft);
    QLabel* note = text("ウインドウマネージャーが起動すると、ウインドウの切り替えと登録が使えるようになります。", 0.9);
    note->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(note);
    // The width is fixed before adjustSize(), so the height follows from the text wrapped at 440,
    // and the centring below uses the final size.
    window_->setFixedWidth(440);
    window_->adjustSize();
    if (const QScreen* screen = QApplication::primaryScreen()) {
        QRect placed(QPoint(), window_->size());
        // With an available area 1920 wide starting at 0, the 440 wide window lands at x = 740.
        // Without a primary screen it is not moved.
        placed.moveCenter(screen->availableGeometry().center());
        window_->move(placed.topLeft());
    }
}

}  // namespace pivora
