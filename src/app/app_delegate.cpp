// The start-up wiring, the snapshot handler and the launch line.
#include "app/app_delegate.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

#include "engine/decorative_panels.h"
#include "engine/log_list.h"
#include "input/open_window_scanner.h"
#include "worker/rect.h"
#include "worker/weakly.h"

namespace pivora {
namespace {

// The launch line's head: the module and its feature tokens.
constexpr const char* launchHead =
    "LAUNCH PivoraPoC FRONT_WINDOW_ONLY_V1 FOCUS_KEEP_V1 VERIFY_V3 UX_V1 ASSIGN_V2 POSITION_V2 "
    "PROXY_V3 OVERLAY_STYLE_V5 SWITCH_FX_V7 PLACEMENT_V1 MENUFIX_V2 HOVER_SYNC_V2 LAYOUT_V1 "
    "PICKER_FIX_V1 DRAG_CG_V1 FINDER_RESOLVE_V2 ROW_DRAG_V2 SETTINGS_UI_V4 RIGHT_WHEEL_V1 "
    "HOTKEY_NSLOT_V1 MONITOR_PICKER_V1 MONITOR_LAYOUT_V1 MONITOR_VIEW_V1 SETTINGS_SIZE_V1 "
    "MULTI_MONITOR_P2 HOTKEY_TARGET_V1 PROXY_SCOPE_V1 MONITOR_FLASH_V1 MONITOR_WHEEL_V1 "
    "OPEN_WINDOWS_V1 OPEN_WINDOWS_V2 OPEN_WINDOWS_V3 OPEN_WINDOWS_V4 UNREGISTER_DISPLAY_V3 "
    "HIDDEN_SCROLL_V1 HIDDEN_BIDIR_V1 MONITOR_PALETTE_V1 PALETTE_MENU_V2 UNREGISTERED_LABEL_V1 "
    "DISPLAY_GEOMETRY_V1 LAYOUT_V2 LAYOUT_V2_UI1 LAYOUT_V2_UI2 LAYOUT_V2_UI3 LAYOUT_V2_UI4 "
    "LAYOUT_V2_UI5 DISPLAY_MODEL_V2_PHASE1 SLOT_NAME_V2 DISPLAY_MODEL_V2_PHASE2A_UI1 "
    "DISPLAY_MODEL_V2_PHASE2A_UI2 DISPLAY_MODEL_V2_PHASE2B MENU_UI_V1 LOGIN_START_V1 "
    "LOGIN_START_V2 LOG_POLICY_V1 REGISTRATION_RESTORE_V1 REGISTER_HOTKEY_DEFAULT_V1 "
    "REGISTRATION_RESTORE_V2A REGISTRATION_RESTORE_V2B REGISTRATION_RESTORE_ORDER_V1 "
    "RESTORE_CANDIDATE_UI_V1 PRODUCT_UI_POLISH_V1 REGISTRATION_RESTORE_SHUTDOWN_V1 "
    "REGISTRATION_RESTORE_SHUTDOWN_V1_1 REGISTRATION_RESTORE_SHUTDOWN_V1_2 "
    "PRODUCT_RESTORE_POLICY_V1 PRODUCT_IDENTITY_V1 REGISTRATION_AX_REVALIDATE_V1 "
    "REGISTRATION_PROCESS_LIVENESS_V1 REGISTRATION_MULTIWINDOW_PERSISTENCE_V1_PHASE1 "
    "REGISTRATION_MULTIWINDOW_PERSISTENCE_V1_PHASE2 MONITOR_DEFAULT_ENABLED_V1 "
    "UNRESTORED_MENU_NOTICE_V1 REGISTRATION_STACK_FRONT_HITTEST_V1 REMOVE_UNRESTORED_NOTICE_V1 "
    "REGISTRATION_SAFETY_FIX_F1_F2_V1 REGISTRATION_SESSION_ONLY_V1 REGISTRATION_CLOSED_SAFETY_V1 "
    "DRAG_UNREGISTER_SETTINGS_V1 DRAG_KEY_UI_CLEANUP_V1 OSTREL_MENUBAR_ICON_INTEGRATION_V1 "
    "OSTREL_PRODUCT_RENAME_IMPLEMENTATION_V1 NOTIFICATION_CENTER_PASSTHROUGH_V1";

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::create(Services services) {
    return std::shared_ptr<AppDelegate>(new AppDelegate(std::move(services)));
}

// The tap's thread, which hands wheel switches to the dispatch, stops before anything goes.
AppDelegate::~AppDelegate() { eventTap_.reset(); }

bool AppDelegate::finish() {
    if (finished_) return true;
    finished_ = true;
    // Bounded as a whole: a session's end must not wait long for a desktop that is going too,
    // nor for a worker stuck in a write to a hung home folder.
    const SteadyTime deadline = std::chrono::steady_clock::now() + quitBound;
    if (coreStarted_) persistence_->saveBeforeQuit(quitBound);
    eventTap_.reset();
    const Duration left = std::max(deadline - std::chrono::steady_clock::now(), Duration::zero());
    if (worker_.stop(left)) return true;
    services_.log.write("QUIT: the worker did not stop in time — ending without waiting for it");
    return false;
}

void AppDelegate::applicationDidFinishLaunching() {
    if (coreStarted_) return;
    coreStarted_ = true;
    startCore();
}

// The order is fixed: later steps rely on the display registry (steps 1 to 3), the running
// worker (4) and the slot manager (6).
void AppDelegate::startCore() {
    const std::vector<MonitorInfo> monitors = displayConfiguration_.connected();
    const auto main = std::ranges::find_if(monitors, &MonitorInfo::isMain);
    settings_.migrateDisplayModelIfNeeded(main == monitors.end() ? std::nullopt : std::optional(main->id));
    displayConfiguration_.adoptConnectedMonitors(monitors);
    // Fills the registry and the first signatures; registers no shortcut yet.
    displayConfiguration_.configureDisplays(monitors, false);

    worker_.start();
    // Bounds every later window-access call that sets no timeout of its own.
    services_.desktop.accessibility().setMessagingTimeout(Element::systemWide(), 0.5);

    manager()->model().onSnapshot = [weak = weak_from_this()](const SlotSnapshot& snapshot) {
        if (const auto self = weak.lock()) self->snapshotPublished(snapshot);
    };

    trayIcon_->makeStatusItem(loginItem_, [this](bool diagnostics) { return statusMenu_->rows(diagnostics); });

    hotKeyCenter_.onStatusChanged = weakly(weak_from_this(), &AppDelegate::showHotKeyRefusals);
    settings_.onHotkeysChanged = weakly(weak_from_this(), &AppDelegate::registerHotKeys);
    settings_.onKeyboardTargetChosen = weakly(weak_from_this(), &AppDelegate::flashKeyboardTarget);

    loginItem_.refresh();
    loginItem_.logLaunchStatus();

    settings_.keyText = [&hotKeys = services_.hotKeys](std::uint32_t keyCode) { return hotKeys.keyText(keyCode); };
    shownShortcuts_ = shownShortcuts();
    services_.hotKeys.setKeymapChangedHandler([changed = weakly(weak_from_this(), &AppDelegate::keymapChanged),
                                               postToMain = services_.postToMain] { postToMain(changed); });
    settings_.connectedMonitorIDs = [weak = weak_from_this()] {
        std::vector<std::string> ids;
        if (const auto self = weak.lock()) {
            for (const MonitorInfo& monitor : self->ui_.monitors()) ids.push_back(monitor.id);
        }
        return ids;
    };

    paletteWiring_->install();
    paletteWiring_->applySettings();

    settings_.onMouseModeChanged = weakly(weak_from_this(), &AppDelegate::updateTapConfig);
    settings_.onDisplaysChanged = weakly(weak_from_this(), &AppDelegate::displaySettingsChanged);
    settings_.onChanged = [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->ui_.noteSettingsChanged();
    };
    // A hand edit of the defaults file is noticed by whichever thread writes next.
    services_.defaults.setChangedElsewhereHandler(
        [readAgain = weakly(weak_from_this(), &AppDelegate::settingsEditedElsewhere),
         postToMain = services_.postToMain] { postToMain(readAgain); });

    registerHotKeys();

    drags_.install(settingsBridge_, persistence_);

    screenWatch_.emplace(weakly(weak_from_this(), &AppDelegate::screenParametersChanged));
    // Qt says nothing when the last monitor goes and the root screen takes over: the
    // server's own notifications tell that too.
    services_.desktop.displays().setChangedHandler(
        [changed = weakly(weak_from_this(), &AppDelegate::screenParametersChanged), postToMain = services_.postToMain] {
            postToMain(changed);
        });
    // The displays are not listed yet, so this adopts them, lists them and logs them.
    displayConfiguration_.refreshMonitors();

    // Followed by the launch diagnostics, once a window manager runs.
    persistence_->restoreAtLaunch();
    if (restoreCandidates_) {
        services_.desktop.workspace().setPowerOffHandler(
            [weak = std::weak_ptr(persistence_)](std::function<void()> done) {
                if (const auto persistence = weak.lock()) {
                    persistence->powerOffRequested(std::move(done));
                } else {
                    done();
                }
            });
    }
    // Terminated applications reach the slot manager through the desktop's workspace, which
    // the manager watches itself.
    // Without a window manager the guide shows itself, once per account, and closes when one
    // runs; opening the settings checks again too. The manager's arrival is followed whether
    // the guide shows or not: at every later login it is what starts the tap and the shortcuts.
    awaitingAccess_ = !services_.desktop.accessibility().isTrusted();
    services_.desktop.accessibility().setTrustChangedHandler(
        [check = weakly(weak_from_this(), &AppDelegate::checkAccess), postToMain = services_.postToMain] {
            postToMain(check);
        });
    accessibilityGuide_.start(weakly(weak_from_this(), &AppDelegate::accessGranted));
    settingsBridge_->beforeOpening = [this] { accessibilityGuide_.refresh(); };
    Desktop& desktop = services_.desktop;
    settingsBridge_->scanWith(desktop, std::make_shared<const OpenWindowScanner>(
                                           desktop.accessibility(), desktop.windowList(), desktop.processes(),
                                           services_.redactor, [] { return DecorativePanels::stored(); }));

    logLaunch();
}

std::shared_ptr<SettingsWindowController> AppDelegate::makeSettingsWindow(SettingsActions actions) {
    auto controller = SettingsWindowController::create({
        .ui = ui_,
        .settings = settings_,
        .displays = services_.displays,
        .defaults = services_.defaults,
        .log = services_.log,
        .actions = std::move(actions),
        .trusted = [this] { return services_.desktop.accessibility().isTrusted(); },
        .beep = services_.beep,
        .keyText = settings_.keyText,
        .virtualKeyCode = services_.virtualKeyCode,
        .stacking = {.keepAbove = [&ownWindows = services_.desktop.ownWindows()](
                                      std::uint32_t window, bool above) { ownWindows.setKeepAbove(window, above); },
                     .lowerBelow =
                         [&ownWindows = services_.desktop.ownWindows()](std::uint32_t window,
                                                                        std::optional<std::uint32_t> sibling) {
                             ownWindows.orderBelow(window, sibling);
                         },
                     // Both are kept above; the palette's level is the higher one, also when the window
                     // manager raises the settings window on a click without activating it.
                     .raised =
                         [&ownWindows = services_.desktop.ownWindows(), &palette = palette_](std::uint32_t window) {
                             ownWindows.keepOrderedAbove(static_cast<std::uint32_t>(palette.winId()), window);
                         },
                     .place = [&ownWindows = services_.desktop.ownWindows()](
                                  std::uint32_t window, Point origin) { ownWindows.place(window, origin); }},
        // The desktop's thread reports; the controller hears on the main thread.
        .keyboard = {.begin =
                         [&hotKeys = services_.hotKeys, post = services_.postToMain](
                             std::uint32_t window, std::function<void(const CapturedKey&)> pressed,
                             std::function<void()> ended) {
                             return hotKeys.beginCapture(
                                 window,
                                 [post, pressed = std::move(pressed)](const CapturedKey& key) {
                                     post([pressed, key] { pressed(key); });
                                 },
                                 [post, ended = std::move(ended)] { post(ended); });
                         },
                     .end = [&hotKeys = services_.hotKeys] { hotKeys.endCapture(); }},
        .pointerHeld = [this] { return pointerHeld_; },
    });
    // The global shortcuts would take the very keys being recorded.
    controller->onRecordingChanged = [weak = weak_from_this()](bool recording) {
        if (const auto self = weak.lock()) self->dispatch_.holdHotKeys(recording);
    };
    // A drag towards its drop areas has nowhere to go.
    controller->onClose = [weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->drags_.cancel();
    };
    return controller;
}

const std::shared_ptr<SlotManager>& AppDelegate::manager() {
    if (!manager_) {
        manager_ = SlotManager::create(engine_);
    }
    return manager_;
}

void AppDelegate::snapshotPublished(const SlotSnapshot& snapshot) {
    snapshot_ = snapshot;
    ui_.setSnapshot(snapshot);
    updateTapConfig();
    settingsBridge_->refreshOpenWindows();
    persistence_->scheduleSave();
    persistence_->captureIdentities();
}

// Mapping notifications come also when another device starts typing; only another name for
// a shortcut's key draws the settings again.
void AppDelegate::keymapChanged() {
    std::vector<std::string> shown = shownShortcuts();
    if (shown == shownShortcuts_) return;
    shownShortcuts_ = std::move(shown);
    ui_.noteSettingsChanged();
}

std::vector<std::string> AppDelegate::shownShortcuts() const {
    std::vector<std::string> shown;
    for (const HotKeyAction action : HotKeyAction::allCases()) shown.push_back(settings_.display(action));
    return shown;
}

void AppDelegate::updateTapConfig() {
    TapConfig config{.mode = settings_.mouseMode(),
                     .monitorMode = settings_.monitorMode(),
                     .slotFrames = services_.displays.slotFrameMap(),
                     .slotCounts = {}};
    for (const SlotFrames::Item& item : config.slotFrames.items) {
        const auto listed = snapshot_.slots.find(item.key);
        config.slotCounts[item.key] = listed == snapshot_.slots.end() ? 0 : static_cast<int>(listed->second.size());
    }
    eventTap_->setConfig(std::move(config));
}

// The callbacks get `this`: the controller is a member, and what it posts does nothing once
// it is gone.
void AppDelegate::startEventTap() {
    eventTap_->onWheelMonitor = [this](bool forward) { dispatch_.wheelMonitor(forward); };
    eventTap_->onMouse = [this](MouseKind kind, Point point, EventFlags flags, std::optional<InputMoment> moment) {
        if (kind == MouseKind::down) {
            pointerHeld_ = true;
            // A press on the settings window's title bar starts the window manager's move of it.
            if (settingsBridge_->isOpen()) settingsBridge_->controller().pointerPressed(point);
        }
        // A release ends the settings window's own drags of a row or an open window, and a move of it.
        if (kind == MouseKind::up) {
            pointerHeld_ = false;
            ui_.setRowDragSource(std::nullopt);
            ui_.setOpenDragID(std::nullopt);
            if (settingsBridge_->isOpen()) settingsBridge_->controller().pointerReleased(point);
        }
        // The drag keys follow a manager that came or changed since.
        if (kind == MouseKind::down) drags_.followWindowManager();
        drags_.registrar().handle(kind, point, flags, moment);
    };
    updateTapConfig();
    const bool running = eventTap_->start();
    ui_.setTapRunning(running);
    services_.log.write(std::string("EVENT TAP: ") + (running ? "STARTED" : "FAILED (Accessibility?)") +
                        " mouse switch=" + std::string(settings_.mouseMode().rawValue()) +
                        " monitor switch=" + std::string(settings_.monitorMode().rawValue()) +
                        " drag register=" + settings_.dragKey().rawValue() + " unregister=" +
                        (settings_.activeUnregisterKey() ? settings_.activeUnregisterKey()->rawValue() : "none"));
}

void AppDelegate::screenParametersChanged() {
    updateTapConfig();
    displayConfiguration_.refreshMonitors();
    paletteWiring_->screensChanged();
}

void AppDelegate::requestQuit(const std::string& reason) {
    services_.log.write("QUIT: " + reason);
    services_.quit();
}

void AppDelegate::showHotKeyRefusals() {
    std::map<HotKeyAction, HotKeyResult> refused;
    for (const HotKeyCenter::Attempt& attempt : hotKeyCenter_.status()) {
        if (attempt.result != HotKeyResult::registered) refused.emplace(attempt.action, attempt.result);
    }
    ui_.setHotKeyRefusals(std::move(refused));
}

void AppDelegate::accessGranted() {
    ui_.setTrusted(true);
    persistence_->accessGranted();
    if (!ui_.tapRunning()) startEventTap();
    if (!awaitingAccess_) return;
    awaitingAccess_ = false;
    registerHotKeys();
}

void AppDelegate::logLaunch() {
    const DisplayRegistry& displays = services_.displays;
    const LayoutPreset layout = displays.preset(displays.state().mainID);
    // The main display's layout on the first listed display, as the slots were at launch.
    const std::vector<MonitorInfo>& monitors = ui_.monitors();
    const std::optional<Rect> area = monitors.empty() ? std::nullopt : monitors.front().visibleFrame;
    const std::vector<Rect> frames = area ? layout.frames(*area) : std::vector<Rect>(layout.cellCount());
    std::vector<std::string> slots;
    for (const Rect& frame : frames) slots.push_back(shortText(frame));

    services_.log.write(std::string(launchHead) + " layout=" + std::string(layout.rawValue()) +
                        " restoreCandidates=" + (restoreCandidates_ ? "on" : "off") + " — Accessibility trusted=" +
                        (services_.desktop.accessibility().isTrusted() ? "true" : "false") +
                        ", slots=" + logList(slots));
}

}  // namespace pivora
