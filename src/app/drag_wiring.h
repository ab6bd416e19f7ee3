// The shell's side of registering windows by dragging them: the drag registrar and its
// resolution on the worker, made at their first use, with the slot outlines and the pointer
// card they show; and their hooks into the settings window, the interface state, the
// unregistering road and the open-window list. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings_bridge.h"
#include "engine/engine_services.h"
#include "engine/slot_manager.h"
#include "input/drag_registrar.h"
#include "input/drag_resolution.h"
#include "overlay/pointer_card_panel.h"
#include "overlay/slot_outline_panels.h"
#include "restore/registration_persistence.h"
#include "settings-window/ui_state.h"
#include "settings/settings_store.h"

namespace pivora {

class DragWiring {
public:
    // All of it must outlive the wiring.
    struct Services : EngineServices {
        SettingsStore& settings;
        UIState& ui;
        std::function<std::shared_ptr<SlotManager>()> manager;
        // Asked at every showing of a panel: whether a compositor runs.
        std::function<bool()> composited;
    };

    explicit DragWiring(Services services);
    DragWiring(const DragWiring&) = delete;
    DragWiring& operator=(const DragWiring&) = delete;

    // The registrar, made with its resolution at the first call.
    DragRegistrar& registrar();
    // Ends a drag registration in progress.
    void cancel() { registrar().handle(MouseKind::cancel, {}, 0); }

    // The settings window's drop areas (only while it is open), the drop hover, our own
    // panels left out, the window manager followed, the unregistering road, and the open
    // list's registering.
    void install(const std::shared_ptr<SettingsBridge>& settingsBridge,
                 const std::shared_ptr<RegistrationPersistence>& persistence);
    // Reads the running window manager's record; when it is another manager's, or changed,
    // logs it with the register key in effect and why, and hands it to the settings window.
    // The drag keys' clashes with its bindings are logged whenever they change. Cheap: at
    // start-up and at every press.
    void followWindowManager();

private:
    // Why the register key is the one in effect: chosen, the default, or a stand-in for the
    // default that the unregister key takes.
    static std::string registerKeyOrigin(const SettingsStore& settings);

    Services services_;
    SlotOutlinePanels outlines_;
    PointerCardPanel card_;
    std::shared_ptr<DragResolution> resolution_;
    std::shared_ptr<DragRegistrar> registrar_;
    std::optional<std::optional<WindowManagerFacts>> followed_;  // unset until the first read
    std::vector<std::string> loggedClashes_;
};

}  // namespace pivora
