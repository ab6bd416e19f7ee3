// The drag registrar made at its first use, and its hooks.
#include "app/drag_wiring.h"

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/decorative_panels.h"
#include "input/window_manager_move_key.h"
#include "overlay/application_icon_image.h"

namespace pivora {

// Builds the drag registrar on demand and connects it to the settings window, the interface state,
// the unregistering road and the open-window list. The outlines and the card are built from
// services_, which must therefore stay declared before them. Installing the hooks makes the
// registrar and reads the window manager once; later reads log or pass on only what changed.
DragWiring::DragWiring(Services services)
    : services_(std::move(services)),
      outlines_(services_.displays, services_.composited),
      card_(
          services_.displays,
          [&processes = services_.desktop.processes()](std::int32_t pid) { return pointerCardIcon(processes, pid); },
          services_.composited) {}

DragRegistrar& DragWiring::registrar() {
    if (!registrar_) {
        // The resolution comes first because the registrar is given it. The slot manager is asked
        // for here, at the first use, and not when the wiring is built.
        resolution_ = DragResolution::create({services_.worker, services_.desktop, services_.manager(),
                                              services_.displays, services_.log, services_.redactor});
        registrar_ = DragRegistrar::create({services_.worker, services_.desktop, services_.displays, services_.settings,
                                            services_.log, resolution_, outlines_, card_, services_.postToMain});
    }
    return *registrar_;
}

void DragWiring::install(const std::shared_ptr<SettingsBridge>& settingsBridge,
                         const std::shared_ptr<RegistrationPersistence>& persistence) {
    DragRegistrar& drag = registrar();
    // Asking the bridge for its controller would make the window.
    const auto openWindow = [weak = std::weak_ptr(settingsBridge)]() -> SettingsWindowController* {
        const auto bridge = weak.lock();
        return bridge && bridge->isOpen() ? &bridge->controller() : nullptr;
    };
    drag.settingsDropRect = [openWindow](SlotID slot) -> std::optional<Rect> {
        SettingsWindowController* window = openWindow();
        return window ? window->dropRect(slot) : std::nullopt;
    };
    drag.beginSettingsDrag = [openWindow](std::optional<std::int64_t> below) {
        SettingsWindowController* window = openWindow();
        if (!window) return;
        // An unset value stays unset; a set one is narrowed from 64 bits to the 32 the window
        // takes.
        window->beginDragMode(below ? std::optional(static_cast<std::uint32_t>(*below)) : std::nullopt);
    };
    drag.updateSettingsDragHover = [openWindow](std::optional<SlotID> slot) {
        if (SettingsWindowController* window = openWindow()) window->setDropHighlight(slot);
    };
    drag.endSettingsDrag = [openWindow] {
        if (SettingsWindowController* window = openWindow()) window->endDragMode();
    };
    // The registrar lives in the wiring, and the interface state outlives both.
    drag.setDropHover = [&ui = services_.ui](std::optional<SlotID> slot) { ui.setDropHover(slot); };
    drag.decorativePanels = [] { return DecorativePanels::stored(); };
    followWindowManager();
    // The weak pointer keeps this hook from extending the persistence's life; the lock holds it
    // for the length of the call. Of the two functions passed, one names the single id whatever
    // the live slots are, the other removes it from the model.
    resolution_->unregister = [weak = std::weak_ptr(persistence)](const Uuid& id) {
        if (const auto held = weak.lock()) {
            held->unregisterByUser([id](const std::vector<LiveSlot>&) { return std::vector<Uuid>{id}; },
                                   [id](SlotManager& manager) { manager.model().remove(id); });
        }
    };
    // The bridge holds this hook, so it gets the resolution weakly and does not keep it alive
    // after the wiring.
    settingsBridge->assignOpen = [weak = std::weak_ptr(resolution_)](const OpenWindow& window, const SlotKey& target) {
        if (const auto resolution = weak.lock()) resolution->assignOpenWindow(window, target);
    };
}

void DragWiring::followWindowManager() {
    const std::optional<WindowManagerFacts> manager = services_.desktop.windowList().windowManager();
    SettingsStore& settings = services_.settings;
    // The outer optional tells "not read yet" from "read, and no manager found". A first read that
    // finds none still passes here and reaches the interface state, but logs nothing.
    if (!followed_ || *followed_ != manager) {
        followed_ = manager;
        services_.ui.setWindowManager(manager);
        if (manager) {
            services_.log.write("WINDOW MANAGER: " + manager->name + " " + manager->capabilities + " drag register=" +
                                settings.dragKey().rawValue() + " (" + registerKeyOrigin(settings) + ")");
        }
    }
    // Once for each manager and pair of keys: a key chosen since is named at the next press.
    const std::vector<std::string> clashes =
        dragKeyClashes(settings.dragKey(), settings.activeUnregisterKey(), manager);
    // The list starts empty, so a first call without clashes logs nothing. When clashes go away
    // the empty list is remembered, and the same clash coming back is logged again.
    if (clashes == loggedClashes_) return;
    loggedClashes_ = clashes;
    for (const std::string& clash : clashes) services_.log.write(clash);
}

std::string DragWiring::registerKeyOrigin(const SettingsStore& settings) {
    if (settings.dragKeyChosen()) return "chosen";
    const DragRegisterKey first = DragRegisterKey::defaults().front();
    if (settings.dragKey() == first) return "default";
    // Left for a key that nobody chose and that differs from the first default.
    return "the default " + first.rawValue() + " is the unregister key";
}

}  // namespace pivora
