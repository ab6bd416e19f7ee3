// The settings window's controller.
#include "settings-window/settings_window_controller.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include "desktop/defaults.h"
#include "display/display_registry.h"
#include "log/log.h"
#include "overlay/overlay_geometry.h"
#include "settings-window/settings_view.h"
#include "settings-window/settings_window.h"
#include "settings-window/ui_state.h"
#include "settings-window/window_fit.h"

namespace pivora {
namespace {

EventFlags flagsOf(Qt::KeyboardModifiers modifiers) {
    EventFlags flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= EventFlag::shift;
    if (modifiers & Qt::ControlModifier) flags |= EventFlag::control;
    if (modifiers & Qt::AltModifier) flags |= EventFlag::option;
    if (modifiers & Qt::MetaModifier) flags |= EventFlag::command;
    return flags;
}

// The keys that only change the modifier state; X delivers a press for each of them.
bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock: return true;
        default: return false;
    }
}

std::optional<QRect> parseFrame(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    int x = 0, y = 0, width = 0, height = 0;
    std::istringstream in(*text);
    if (!(in >> x >> y >> width >> height) || width <= 0 || height <= 0) return std::nullopt;
    return QRect(x, y, width, height);
}

}  // namespace

std::shared_ptr<SettingsWindowController> SettingsWindowController::create(Services services) {
    return std::shared_ptr<SettingsWindowController>(new SettingsWindowController(std::move(services)));
}

SettingsWindowController::SettingsWindowController(Services services)
    : services_(std::move(services)),
      recorder_(services_.ui, services_.settings,
                {.beep = services_.beep,
                 .closeWindow = [this] { window_->close(); },
                 .grabKeyboard = [this](bool grab) { grabKeyboard(grab); },
                 .keyText = services_.keyText}) {
    recorder_.onRecordingChanged = [this](bool recording) {
        if (onRecordingChanged) onRecordingChanged(recording);
    };
    frameSave_.setSingleShot(true);
    frameSave_.setInterval(frameSaveDelay);
    QObject::connect(&frameSave_, &QTimer::timeout, &frameSave_, [this] { saveFrame(); });
}

SettingsWindowController::~SettingsWindowController() = default;

void SettingsWindowController::show() {
    const bool wasOpen = isOpen();
    if (!window_) build();
    services_.ui.setTrusted(services_.trusted());
    window_->show();
    keepInsideVisibleFrame();
    awaitingPlacement_ = !wasOpen;
    window_->raise();
    window_->activateWindow();
    // Above other windows while it is open: the managed window's own state, not Qt's flags,
    // whose change would make Qt recreate the window.
    if (services_.stacking.keepAbove && !dragMode_) services_.stacking.keepAbove(windowNumber(), true);
    raised();
}

void SettingsWindowController::raised() {
    if (services_.stacking.raised && !dragMode_) services_.stacking.raised(windowNumber());
}

void SettingsWindowController::build() {
    SettingsActions actions = services_.actions;
    actions.startRecording = [weak = weak_from_this()](HotKeyAction action) {
        if (const auto self = weak.lock()) self->recorder_.begin(action);
    };
    window_ = std::make_unique<SettingsWindow>(
        SettingsWindow::Hooks{.capturing = [this] { return recorder_.recording(); },
                              .keyPressed = [this](const QKeyEvent& event) { keyPressed(event); },
                              .moved = [this] { moved(); },
                              .closing = [this] { windowClosing(); },
                              // Keys typed into another program are not for the recording.
                              // The desktop's capture tells of another active window itself,
                              // at once; Qt takes its keyboard grab for a deactivation.
                              .leftBehind =
                                  [this] {
                                      if (!captured_ || window_->isMinimized()) recorder_.cancel();
                                  },
                              .activated = [this] { raised(); },
                              .exposed =
                                  [this] {
                                      if (awaitingPlacement_) keepInsideVisibleFrame();
                                  },
                              .screenChanged = [this] { screenChanged(); }});
    window_->setView(
        new SettingsView({services_.ui, services_.settings, services_.displays, services_.log, std::move(actions)}));
    placeInitially();
    sizeRatio_ = window_->devicePixelRatio();
}

// Qt keeps the native window's pixels across screens: on a screen of another scale the window
// would keep its pixels, not its points, and could fall below its least size. It takes its
// size in points back. As the screen changes Qt still tells the size of before and brings
// the native pixels seen through the new ratio only after, so the size is asked for once Qt
// has caught up; and while the user drags the window it is asked for at the release, as a
// size asked for during the window manager's move would stop the window there.
void SettingsWindowController::screenChanged() {
    const qreal ratio = window_->devicePixelRatio();
    if (ratio == sizeRatio_ || !pointsSize_.isValid()) {
        sizeRatio_ = ratio;
        keepInsideVisibleFrame();
        return;
    }
    sizeRatio_ = ratio;
    rescaledSincePress_ = true;
    refitPending_ = true;
    QTimer::singleShot(0, window_.get(), [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->refit();
    });
}

void SettingsWindowController::pointerPressed(Point pointer) {
    press_.reset();
    rescaledSincePress_ = false;
    if (!isOpen()) return;
    const Rect frame = rootFrame();
    if (pointer.x < frame.minX() || pointer.x >= frame.maxX() || pointer.y < frame.minY() ||
        pointer.y >= frame.maxY()) {
        return;
    }
    const QRectF client = window_->geometry();
    press_ = std::pair(pointer, window_->screen() ? rootGeometry(client, *window_->screen()) : rootGeometry(client));
}

// Qt resizes the native window itself as it crosses onto a display of another scale, sending
// with the size the place it last heard of, which the window manager's move has left: the
// window would stop there, away from the pointer. It goes where the move put it.
void SettingsWindowController::pointerReleased(Point pointer) {
    if (press_ && rescaledSincePress_) {
        const auto& [pressed, client] = *press_;
        movedTo_ = Point{client.x + pointer.x - pressed.x, client.y + pointer.y - pressed.y};
    }
    press_.reset();
    rescaledSincePress_ = false;
    if (!window_) return;
    if (refitPending_) {
        refit();
    } else if (movedTo_ && !refitFrom_) {
        refitted();
    }
}

void SettingsWindowController::refit() {
    if (!refitPending_ || !window_ || (services_.pointerHeld && services_.pointerHeld())) return;
    refitPending_ = false;
    if (window_->size() == pointsSize_) {
        refitted();
        return;
    }
    // Through Qt, which tells the window manager the least size in the new screen's pixels
    // before the size (the old one's would bound it). Fitted into its display at once where
    // no move of the user's placed it, so that no size out of the display shows on the way.
    refitFrom_ = window_->size();
    if (movedTo_) {
        window_->resize(pointsSize_);
    } else if (!keepInsideVisibleFrame(pointsSize_)) {
        refitFrom_.reset();
    }
}

void SettingsWindowController::refitted() {
    refitFrom_.reset();
    if (const std::optional<Point> origin = std::exchange(movedTo_, std::nullopt); origin && services_.stacking.place) {
        services_.stacking.place(windowNumber(), *origin);
    } else {
        keepInsideVisibleFrame();
    }
}

void SettingsWindowController::moved() {
    // The window manager's answer to the size asked for, which it may have bounded.
    if (refitFrom_ && window_->size() != *refitFrom_) refitted();
    // A size Qt reports at the ratio it keeps it for, outside a refit; one reported at another
    // is the native window's old pixels seen through the new ratio.
    if (window_->devicePixelRatio() == sizeRatio_ && !refitPending_ && !refitFrom_) pointsSize_ = window_->size();
    frameSave_.start();
    const QWindow* native = window_->windowHandle();
    if (awaitingPlacement_ && native && native->isExposed()) {
        awaitingPlacement_ = false;
        keepInsideVisibleFrame();
    }
}

void SettingsWindowController::placeInitially() {
    if (const std::optional<QRect> saved = parseFrame(services_.defaults.getString(frameKey))) {
        window_->setGeometry(*saved);
        return;
    }
    const int ideal = window_->view()->sizeHint().height();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int limit = screen ? screen->availableGeometry().height() - 40 : 960;
    const int height = std::max(SettingsWindow::minimumHeight, std::min(ideal, limit));
    window_->resize(defaultWidth, height);
    if (screen) {
        QRect placed(QPoint(), window_->size());
        placed.moveCenter(screen->availableGeometry().center());
        window_->move(placed.topLeft());
    }
}

bool SettingsWindowController::keepInsideVisibleFrame(std::optional<QSize> size) {
    const DisplayRegistry::State state = services_.displays.state();
    const auto qtRect = [](const Rect& root) {
        const QRect qt = qtGeometry(root);
        return Rect{double(qt.x()), double(qt.y()), double(qt.width()), double(qt.height())};
    };
    std::vector<Rect> visibleFrames;
    for (const auto& [id, frame] : state.visibleFrames) visibleFrames.push_back(qtRect(frame));
    const auto main = state.visibleFrames.find(state.mainID);
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect fallback = main != state.visibleFrames.end() ? qtGeometry(main->second)
                           : primary                         ? primary->availableGeometry()
                                                             : QRect();
    if (fallback.isEmpty() && visibleFrames.empty()) return false;

    const QRect client = window_->geometry();
    const QRect shown = window_->frameGeometry();
    const QMargins frame(client.left() - shown.left(), client.top() - shown.top(), shown.right() - client.right(),
                         shown.bottom() - client.bottom());
    const QRect outer(shown.topLeft(), size ? size->grownBy(frame) : shown.size());
    const QSize minimum = window_->minimumSize().grownBy(frame);
    const Rect fitted = fitInsideVisibleFrame(
        {double(outer.x()), double(outer.y()), double(outer.width()), double(outer.height())}, visibleFrames,
        {double(fallback.x()), double(fallback.y()), double(fallback.width()), double(fallback.height())},
        {double(minimum.width()), double(minimum.height())});
    const QRect wanted =
        QRect(int(fitted.x), int(fitted.y), int(fitted.width), int(fitted.height)).marginsRemoved(frame);
    if (wanted == client) return false;
    window_->setGeometry(wanted);
    return true;
}

void SettingsWindowController::saveFrame() {
    frameSave_.stop();
    const QRect frame = window_->geometry();
    char text[64];
    std::snprintf(text, sizeof text, "%d %d %d %d", frame.x(), frame.y(), frame.width(), frame.height());
    if (services_.defaults.getString(frameKey) != std::string_view(text)) services_.defaults.setString(frameKey, text);
}

bool SettingsWindowController::isOpen() const { return window_ && window_->isVisible() && !window_->isMinimized(); }

std::uint32_t SettingsWindowController::windowNumber() const { return static_cast<std::uint32_t>(window_->winId()); }

Rect SettingsWindowController::rootFrame() const {
    const QRectF frame = window_->frameGeometry();
    if (const QScreen* screen = window_->screen()) return rootGeometry(frame, *screen);
    return rootGeometry(frame);
}

std::optional<Rect> SettingsWindowController::dropRect(SlotID slot) const {
    if (!isOpen()) return std::nullopt;
    const Rect frame = rootFrame();
    const std::vector<Rect> cells =
        services_.displays.preset(services_.displays.state().settingsID).frames({0, 0, frame.width, frame.height});
    const auto index = static_cast<std::size_t>(slot.rawValue);
    if (slot.rawValue < 0 || index >= cells.size()) return std::nullopt;
    const Rect& cell = cells[index];
    return Rect{frame.x + cell.x, frame.y + cell.y, cell.width, cell.height};
}

void SettingsWindowController::beginDragMode(std::optional<std::uint32_t> dragged) {
    if (!isOpen()) return;
    if (!dragMode_) {
        dragMode_ = true;
        if (services_.stacking.keepAbove) services_.stacking.keepAbove(windowNumber(), false);
        if (services_.stacking.lowerBelow) services_.stacking.lowerBelow(windowNumber(), dragged);
        services_.log.write("SETTINGS DRAG MODE: on (settings lowered below " +
                            (dragged ? "CG#" + std::to_string(*dragged) : std::string("all normal windows")) + ")");
    }
    const std::string settingsID = services_.displays.state().settingsID;
    const LayoutPreset preset = services_.displays.preset(settingsID);
    std::vector<DropOverlay::Cell> cells;
    for (const SlotID slot : services_.displays.settingsSlots()) {
        if (const std::optional<Rect> rect = dropRect(slot)) {
            const auto names = preset.jaNames();
            const auto index = static_cast<std::size_t>(slot.rawValue);
            cells.push_back({slot, *rect, index < names.size() ? std::string(names[index]) : std::string()});
        }
    }
    dropOverlay_.show(rootFrame(), std::move(cells));
}

void SettingsWindowController::setDropHighlight(std::optional<SlotID> slot) {
    if (dragMode_) dropOverlay_.setHighlight(slot);
}

void SettingsWindowController::endDragMode() {
    dropOverlay_.orderOut();
    if (!dragMode_) return;
    dragMode_ = false;
    if (window_) {
        if (services_.stacking.keepAbove) services_.stacking.keepAbove(windowNumber(), true);
        if (isOpen()) window_->raise();
        raised();
    }
    services_.log.write("SETTINGS DRAG MODE: off (settings back to floating)");
}

void SettingsWindowController::confirmUnregisterAll(const std::string& monitorName, int count,
                                                    std::function<void()> confirmed) {
    if (!window_) return;
    // Titled as the window it asks on; without a title the desktop would show the program's file name.
    auto* alert = new QMessageBox(QMessageBox::Warning, window_->windowTitle(),
                                  QString::fromUtf8("このモニターの登録をすべて解除しますか？"), QMessageBox::NoButton,
                                  window_.get());
    alert->setObjectName("unregisterAllAlert");
    alert->setInformativeText(QString::fromStdString(monitorName + " の枠（非表示の枠を含む）に登録されている " +
                                                     std::to_string(count) +
                                                     " 件の登録を解除します。ウインドウ自体は閉じません。"));
    QPushButton* cancel = alert->addButton(QString::fromUtf8("キャンセル"), QMessageBox::RejectRole);
    QPushButton* destroy = alert->addButton(QString::fromUtf8("登録をすべて解除"), QMessageBox::DestructiveRole);
    destroy->setObjectName("unregisterAllButton");
    // Return cancels; only a click unregisters.
    alert->setDefaultButton(cancel);
    destroy->setAutoDefault(false);
    alert->setWindowModality(Qt::WindowModal);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(alert, &QMessageBox::buttonClicked, alert,
                     [destroy, confirmed = std::move(confirmed)](QAbstractButton* button) {
                         if (button == destroy) confirmed();
                     });
    alert->open();
}

void SettingsWindowController::keyPressed(const QKeyEvent& event) {
    recorder_.keyPressed(
        {.keyCode = services_.virtualKeyCode ? services_.virtualKeyCode(event.nativeScanCode()) : std::nullopt,
         .flags = flagsOf(event.modifiers()),
         .modifierKey = isModifierKey(event.key())});
}

void SettingsWindowController::grabKeyboard(bool grab) {
    if (!window_) return;
    const unsigned generation = ++captureGeneration_;
    captured_ = false;
    if (!grab) {
        if (services_.keyboard.end) services_.keyboard.end();
        window_->releaseKeyboard();
        return;
    }
    window_->setFocus();
    const auto current = [weak = weak_from_this(), generation]() -> std::shared_ptr<SettingsWindowController> {
        auto self = weak.lock();
        return self && self->captureGeneration_ == generation ? self : nullptr;
    };
    const bool captured = services_.keyboard.begin &&
                          services_.keyboard.begin(
                              windowNumber(),
                              [current](const CapturedKey& key) {
                                  if (const auto self = current()) {
                                      self->recorder_.keyPressed(
                                          {.keyCode = key.keyCode, .flags = key.flags, .modifierKey = key.modifierKey});
                                  }
                              },
                              // Keys typed into another window are not for the recording.
                              [current] {
                                  if (const auto self = current()) {
                                      self->captured_ = false;
                                      self->recorder_.cancel();
                                  }
                              });
    captured_ = captured;
    // The keys typed into the window still reach the recording through its own grab.
    if (!captured) window_->grabKeyboard();
}

void SettingsWindowController::windowClosing() {
    recorder_.cancel();
    endDragMode();
    saveFrame();
    if (onClose) onClose();
}

}  // namespace pivora
