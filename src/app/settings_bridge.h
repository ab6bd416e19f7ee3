// The shell's side of the settings window: what stands behind the window's actions (the
// slot engine on the worker, the settings store, the unregistering road), opening the
// window, and the list of open windows kept current while it is open: one scan at a time,
// asked for again every 2 s. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/clock.h"
#include "settings-window/settings_actions.h"
#include "settings-window/settings_window_controller.h"

namespace pivora {

class AXThread;
class Desktop;
class DisplayRegistry;
class Log;
class OpenWindowScanner;
class RegistrationPersistence;
class SettingsStore;
class SlotManager;
class UIState;
struct SlotSnapshot;

class SettingsBridge : public std::enable_shared_from_this<SettingsBridge> {
public:
    using PostToMain = std::function<void(std::function<void()>)>;
    // Scans the open windows on the worker and publishes them on the main thread, then calls
    // `finished` there.
    using ScanOpenWindows = std::function<void(std::function<void()> finished)>;
    using MakeController = std::function<std::shared_ptr<SettingsWindowController>(SettingsActions actions)>;

    // How often the open windows are scanned while the window is open.
    static constexpr double rescanSeconds = 2.0;

    struct Services {
        AXThread& worker;
        std::function<std::shared_ptr<SlotManager>()> manager;
        std::shared_ptr<RegistrationPersistence> persistence;
        const DisplayRegistry& displays;
        SettingsStore& settings;
        UIState& ui;
        const SlotSnapshot& snapshot;  // the delegate's latest
        Log& log;
        Scheduler& scheduler;
        PostToMain postToMain;
        MakeController makeController;
    };

    static std::shared_ptr<SettingsBridge> create(Services services);
    SettingsBridge(const SettingsBridge&) = delete;
    SettingsBridge& operator=(const SettingsBridge&) = delete;

    // A fresh set of the window's actions; each holds the bridge weakly and does nothing
    // once it is gone, and startRecording does nothing (the controller puts its own there).
    SettingsActions settingsActions();

    // Shows the window (creating its controller the first time), rescans and keeps
    // rescanning while it is open.
    void openSettings();
    // One rescan, unless the window is not open or a scan is still under way.
    void refreshOpenWindows();
    // Starts the rescan timer unless it runs; it stops at its first tick after the window
    // closed.
    void startOpenWindowsTimer();

    // The controller, created at the first call.
    SettingsWindowController& controller();
    bool isOpen() const { return controller_ && controller_->isOpen(); }

    // Installed by the shell through scanWith.
    ScanOpenWindows scanOpenWindows;
    // Installs the scan: on the worker, `scanner`'s rows for the slot manager's registered
    // windows, read in one decision of `desktop`; on the main thread, published to the UI
    // state with their log lines when they differ from the rows shown. Both must outlive
    // the worker.
    void scanWith(Desktop& desktop, std::shared_ptr<const OpenWindowScanner> scanner);
    // Registers an open window into a slot; the drag registrar's, once it exists.
    std::function<void(const OpenWindow& window, const SlotKey& target)> assignOpen;
    // Runs before the window opens: the Accessibility guide's check.
    std::function<void()> beforeOpening;

    bool timerRunning() const { return timerRunning_; }

private:
    explicit SettingsBridge(Services services);

    void move(const Uuid& id, const SlotKey& target, std::optional<int> position);
    void remove(const Uuid& id);
    void unregisterDisplay(const std::string& display);
    void scheduleTick();
    void tick();
    void publishOpenWindows(std::vector<OpenWindow> rows, const std::vector<std::string>& diagnostics);

    Services services_;
    std::shared_ptr<SettingsWindowController> controller_;
    bool scanPending_ = false;
    bool timerRunning_ = false;
};

}  // namespace pivora
