// The shell's side of the status menu: the rows from the state of the moment it opens, and
// the commands they carry, which post the engine's work to the worker. Each row's command
// holds the commands weakly and does nothing once they are gone. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "app/accessibility_guide_window.h"
#include "app/login_item.h"
#include "app/restore_window_opener.h"
#include "app/settings_bridge.h"
#include "app/status_menu.h"
#include "desktop/desktop.h"
#include "display/display_registry.h"
#include "engine/slot_manager.h"
#include "engine/slot_snapshot.h"
#include "input/command_dispatch.h"
#include "log/log.h"
#include "persistence/uuid.h"
#include "restore/registration_persistence.h"
#include "settings/settings_store.h"
#include "worker/ax_thread.h"

namespace pivora {

class StatusMenuCommands : public std::enable_shared_from_this<StatusMenuCommands> {
public:
    // All of it must outlive the commands. `restoring` is the build switch.
    struct Services {
        AXThread& worker;
        std::function<std::shared_ptr<SlotManager>()> manager;
        Desktop& desktop;
        const DisplayRegistry& displays;
        SettingsStore& settings;
        const SlotSnapshot& snapshot;  // the delegate's latest
        const CommandDispatch& dispatch;
        AccessibilityGuideController& accessibilityGuide;
        LoginItem& loginItem;
        SettingsBridge& settingsBridge;
        RestoreWindowOpener& restoreWindow;
        RegistrationPersistence& persistence;
        Log& log;
        bool restoring = true;
        // The status item's own command, and the program's end.
        std::function<void()> toggleLoginItem;
        std::function<void()> quit;
    };

    static std::shared_ptr<StatusMenuCommands> create(Services services);
    StatusMenuCommands(const StatusMenuCommands&) = delete;
    StatusMenuCommands& operator=(const StatusMenuCommands&) = delete;

    // The rows as the menu opens, after the liveness pass is posted; `diagnostics` adds
    // them.
    std::vector<MenuRow> rows(bool diagnostics);

private:
    explicit StatusMenuCommands(Services services);

    void togglePalette();
    void realignAll();
    void showEntry(const Uuid& id);
    void removeEntry(const Uuid& id);
    void clearAll();
    void openLog();

    Services services_;
};

}  // namespace pivora
