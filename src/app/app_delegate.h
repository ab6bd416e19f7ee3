// The application delegate: it owns every long-lived object of the program, builds them in
// a fixed order and wires them together once, in startCore(), through the hooks each of
// them offers; the tray icon's, the status menu's, the palette's, the drags' and the
// restore window's wiring each live in an owner of their own. Main thread; the slot engine runs on
// the worker it owns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/accessibility_guide_window.h"
#include "app/display_palette.h"
#include "app/drag_wiring.h"
#include "app/login_item.h"
#include "app/palette_wiring.h"
#include "app/restore_window_opener.h"
#include "app/screen_watch.h"
#include "app/settings_bridge.h"
#include "app/status_item.h"
#include "app/status_menu_commands.h"
#include "app/tray_icon_wiring.h"
#include "desktop/defaults.h"
#include "desktop/desktop.h"
#include "desktop/hot_keys.h"
#include "display/display_registry.h"
#include "engine/engine_services.h"
#include "engine/slot_manager.h"
#include "engine/slot_snapshot.h"
#include "input/command_dispatch.h"
#include "input/display_configuration.h"
#include "input/event_tap_controller.h"
#include "input/hot_key_center.h"
#include "log/log.h"
#include "log/log_redactor.h"
#include "overlay/monitor_flash.h"
#include "overlay/switch_highlight.h"
#include "restore/registration_persistence.h"
#include "settings-window/ui_state.h"
#include "settings/settings_store.h"
#include "worker/ax_thread.h"

namespace pivora {

class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
public:
    using PostToMain = std::function<void(std::function<void()>)>;

    // What the program runs on. All of it must outlive the delegate.
    struct Services {
        Desktop& desktop;
        HotKeys& hotKeys;
        Defaults& defaults;
        DisplayRegistry& displays;
        Log& log;
        LogRedactor& redactor;
        PostToMain postToMain;       // queues a block on the main thread
        std::function<void()> beep;  // the refused-command sound
        std::function<void()> quit;  // ends the main event loop
        LoginItem::Place loginItem;
        // Whether saved registrations come back at launch and shutdowns are guarded: the
        // build's switch in the program. Without it each launch starts with no registrations.
        bool restoring = true;
        // The virtual key code of a native key event's key code (the X keycode); none for a
        // key the key table lacks. The settings window records shortcuts with it.
        std::function<std::optional<std::uint32_t>(std::uint32_t nativeKey)> virtualKeyCode = [](std::uint32_t) {
            return std::nullopt;
        };
    };

    // Builds the members in order; starts nothing, reads no display and shows nothing. The
    // delegate lives in a shared_ptr so that its hooks can hold it weakly.
    static std::shared_ptr<AppDelegate> create(Services services);
    ~AppDelegate();
    AppDelegate(const AppDelegate&) = delete;
    AppDelegate& operator=(const AppDelegate&) = delete;

    // Runs startCore() the first time; later calls do nothing.
    void applicationDidFinishLaunching();

    // The screens changed: the display list and geometry are read again.
    void screenParametersChanged();

    // Logs "QUIT: <reason>" and ends the event loop, as the menu's quit item does.
    void requestQuit(const std::string& reason);

    // Once the event loop has ended, or can never run again: the registrations saved as
    // they are now, then the event tap and the worker stopped, all within quitBound. False
    // when the worker was still busy then: it is left running, and what it uses must not be
    // destroyed; the process is to end at once. Later calls do nothing.
    bool finish();
    static constexpr Duration quitBound = std::chrono::seconds(10);

    SettingsStore& settings() { return settings_; }
    const UIState& ui() const { return ui_; }
    DisplayPalette& palette() { return palette_; }
    // The status item, once the start-up has made it.
    StatusItem* statusItem() { return trayIcon_->statusItem(); }
    // The settings window's side of the shell: its actions, opening and the open-windows scan.
    SettingsBridge& settingsBridge() { return *settingsBridge_; }

private:
    explicit AppDelegate(Services services);

    // The builders of the members, each called once, in member order, by the constructor.
    std::shared_ptr<TrayIconWiring> makeTrayIcon();
    std::shared_ptr<RegistrationPersistence> makePersistence();
    std::shared_ptr<RestoreWindowOpener> makeRestoreWindow();
    DragWiring::Services dragServices();
    DisplayConfiguration::Services displayConfigurationServices();
    std::shared_ptr<SettingsBridge> makeSettingsBridge();
    CommandDispatch::Services dispatchServices();
    std::shared_ptr<EventTapController> makeEventTap();
    std::shared_ptr<PaletteWiring> makePaletteWiring();
    std::shared_ptr<StatusMenuCommands> makeStatusMenu();

    // The ordered start-up.
    void startCore();
    // The settings window's controller with the shell's hooks, at its first use.
    std::shared_ptr<SettingsWindowController> makeSettingsWindow(SettingsActions actions);
    // The slot manager, created at its first use.
    const std::shared_ptr<SlotManager>& manager();
    // The event tap's configuration, all at once: the wheel modes, every active slot's frame
    // and the latest snapshot's count of windows in it.
    void updateTapConfig();
    // Installs the tap's callbacks and starts it.
    void startEventTap();
    // Every snapshot the engine publishes, on the main thread.
    void snapshotPublished(const SlotSnapshot& snapshot);
    void logLaunch();
    // Window access seen granted by the guide (at every check that finds it).
    void accessGranted();
    // The desktop says access may have been granted: the guide checks.
    void checkAccess() { accessibilityGuide_.refresh(); }

    void registerHotKeys() { dispatch_.registerHotKeys(); }
    // The settings window's shortcut rows tell which shortcuts the desktop refused.
    void showHotKeyRefusals();
    // The keyboard mapping changed: the shortcuts may show other key names.
    void keymapChanged();
    // Every action's shortcut as the interface shows it.
    std::vector<std::string> shownShortcuts() const;
    // The defaults file was edited by hand: the settings take what it says now.
    void settingsEditedElsewhere() { settings_.readAgain(); }
    void flashKeyboardTarget() { displayConfiguration_.flashKeyboardTarget(); }
    void displaySettingsChanged() {
        displayConfiguration_.displaySettingsChanged();
        paletteWiring_->update();
    }

    // The members, built in this order (app_delegate_members.cpp) and destroyed the other
    // way, in four parts. A member is built from the members above it, which it may use at
    // once. A hook (a lambda holding `this`) may reach any member: no member calls a hook
    // while it is built, they run from startCore() on. Two builders' hooks reach members
    // built later, and say so: the display configuration's and the settings window's.

    // ---- The engine's side ----
    Services services_;
    bool finished_ = false;
    AXThread worker_;
    // The worker and what the engine's side shares with it.
    const EngineServices engine_;
    std::shared_ptr<SlotManager> manager_;  // made at its first use, by the persistence's builder
    // The status item and its icon, made at start-up.
    std::shared_ptr<TrayIconWiring> trayIcon_;
    SlotSnapshot snapshot_;
    std::vector<std::string> shownShortcuts_;  // as drawn at the last keyboard mapping
    // Whether saved registrations are restored at the next launch (Services::restoring).
    const bool restoreCandidates_;
    // The registration store, its save counter and the restore-candidate store.
    std::shared_ptr<RegistrationPersistence> persistence_;
    std::shared_ptr<RestoreWindowOpener> restoreWindow_;

    // ---- The settings, the interface state and the panels ----
    // The shortcut registrations of the last pass are kept by the command dispatch below.
    SettingsStore settings_;
    UIState ui_;
    AccessibilityGuideController accessibilityGuide_;
    SwitchHighlight switchHUD_;
    MonitorFlash monitorFlash_;
    DragWiring drags_;
    DisplayPalette palette_;
    LoginItem loginItem_;
    bool coreStarted_ = false;
    // Started without window access: the first grant registers the shortcuts again.
    bool awaitingAccess_ = false;

    // ---- The commands: the displays', the settings window's, the shortcuts', the event tap's ----
    // Holds the four signatures of the display configuration.
    DisplayConfiguration displayConfiguration_;
    bool pointerHeld_ = false;  // the left button, as the event tap last told
    // The settings window's controller, its actions and the open-windows timer.
    std::shared_ptr<SettingsBridge> settingsBridge_;
    HotKeyCenter hotKeyCenter_;
    CommandDispatch dispatch_;
    // Its thread posts to the main thread, where its callbacks run, and hands wheel switches
    // to dispatch_: ~AppDelegate() stops the tap before any member goes.
    std::shared_ptr<EventTapController> eventTap_;
    std::optional<ScreenWatch> screenWatch_;

    // ---- The menus, on all of the above ----
    std::shared_ptr<PaletteWiring> paletteWiring_;
    std::shared_ptr<StatusMenuCommands> statusMenu_;
};

}  // namespace pivora
