// What the shell puts behind the settings window.
#include "app/settings_bridge.h"

#include <algorithm>
#include <vector>

#include "desktop/decision.h"
#include "desktop/desktop.h"
#include "display/display_registry.h"
#include "engine/slot_manager.h"
#include "engine/slot_snapshot.h"
#include "input/open_window_scanner.h"
#include "log/log.h"
#include "restore/registration_persistence.h"
#include "settings-window/ui_state.h"
#include "settings/settings_store.h"
#include "worker/ax_thread.h"

namespace pivora {
namespace {

// Calls a member of the bridge while it exists.
template <typename... Args>
auto held(const std::weak_ptr<SettingsBridge>& weak, void (SettingsBridge::*method)(Args...)) {
    return [weak, method](Args... args) {
        if (const auto self = weak.lock()) (self.get()->*method)(args...);
    };
}

}  // namespace

std::shared_ptr<SettingsBridge> SettingsBridge::create(Services services) {
    return std::shared_ptr<SettingsBridge>(new SettingsBridge(std::move(services)));
}

SettingsBridge::SettingsBridge(Services services) : services_(std::move(services)) {}

SettingsActions SettingsBridge::settingsActions() {
    const std::weak_ptr<SettingsBridge> weak = weak_from_this();
    SettingsActions actions;
    actions.move = [weak](const Uuid& id, const SlotKey& target) {
        if (const auto self = weak.lock()) self->move(id, target, std::nullopt);
    };
    actions.remove = held(weak, &SettingsBridge::remove);
    actions.moveAt = [weak](const Uuid& id, const SlotKey& target, int position) {
        if (const auto self = weak.lock()) self->move(id, target, position);
    };
    actions.reorder = [weak](const SlotKey& slot, const std::set<int>& positions, int destination) {
        const auto self = weak.lock();
        if (!self) return;
        std::set<std::size_t> offsets;
        for (const int position : positions) {
            if (position >= 0) offsets.insert(static_cast<std::size_t>(position));
        }
        self->services_.worker.async([manager = self->services_.manager(), slot, offsets,
                                      destination = static_cast<std::size_t>(std::max(destination, 0))] {
            manager->model().reorder(slot, offsets, destination);
        });
    };
    actions.clearHotkey = [weak](HotKeyAction action) {
        if (const auto self = weak.lock()) self->services_.settings.setHotkey(action, std::nullopt);
    };
    actions.resetHotkeys = [weak] {
        if (const auto self = weak.lock()) self->services_.settings.resetHotkeys();
    };
    actions.assignOpen = [weak](const OpenWindow& window, const SlotKey& target) {
        if (const auto self = weak.lock(); self && self->assignOpen) self->assignOpen(window, target);
    };
    actions.unregisterDisplay = held(weak, &SettingsBridge::unregisterDisplay);
    return actions;
}

void SettingsBridge::move(const Uuid& id, const SlotKey& target, std::optional<int> position) {
    const std::vector<SlotKey> active = services_.displays.activeKeys();
    const auto manager = services_.manager();
    if (std::ranges::find(active, target) != active.end()) {
        services_.worker.async([manager, id, target, position, frames = services_.displays.slotFrameMap()] {
            if (position) {
                manager->registrar().move(id, target, frames, *position);
            } else {
                manager->registrar().move(id, target, frames);
            }
        });
        return;
    }
    services_.worker.async([manager, id, target, position] {
        manager->model().relocateToHidden(id, target, position ? std::optional<std::int64_t>(*position) : std::nullopt);
    });
}

void SettingsBridge::remove(const Uuid& id) {
    services_.persistence->unregisterByUser([id](const std::vector<LiveSlot>&) { return std::vector<Uuid>{id}; },
                                            [id](SlotManager& manager) { manager.model().remove(id); });
}

void SettingsBridge::unregisterDisplay(const std::string& display) {
    int count = 0;
    for (const auto& [key, items] : services_.snapshot.slots) {
        if (key.display == display) count += static_cast<int>(items.size());
    }
    if (count < 1) return;
    std::string name;
    const std::vector<MonitorInfo>& monitors = services_.ui.monitors();
    if (const auto monitor = std::ranges::find(monitors, display, &MonitorInfo::id); monitor != monitors.end()) {
        name = monitor->name;
    } else {
        const DisplayRegistry::State state = services_.displays.state();
        const auto named = state.names.find(display);
        name = named != state.names.end() ? named->second : display.substr(0, 8);
    }
    controller().confirmUnregisterAll(name, count, [weak = weak_from_this(), display, name, count] {
        const auto self = weak.lock();
        if (!self) return;
        self->services_.log.write("SETTINGS: unregister all on " + name + " confirmed (" + std::to_string(count) + ")");
        self->services_.persistence->unregisterByUser(
            [display](const std::vector<LiveSlot>& slots) {
                std::vector<Uuid> ids;
                for (const LiveSlot& slot : slots) {
                    if (slot.display != display) continue;
                    for (const LiveSlot::Item& item : slot.items) ids.push_back(item.id);
                }
                return ids;
            },
            [display](SlotManager& manager) { manager.model().unregisterAll(display); });
    });
}

SettingsWindowController& SettingsBridge::controller() {
    if (!controller_) controller_ = services_.makeController(settingsActions());
    return *controller_;
}

void SettingsBridge::openSettings() {
    if (beforeOpening) beforeOpening();
    controller().show();
    refreshOpenWindows();
    startOpenWindowsTimer();
}

void SettingsBridge::refreshOpenWindows() {
    if (!isOpen() || scanPending_ || !scanOpenWindows) return;
    scanPending_ = true;
    scanOpenWindows([weak = weak_from_this()] {
        if (const auto self = weak.lock()) self->scanPending_ = false;
    });
}

void SettingsBridge::scanWith(Desktop& desktop, std::shared_ptr<const OpenWindowScanner> scanner) {
    scanOpenWindows = [weak = weak_from_this(), &desktop,
                       scanner = std::move(scanner)](std::function<void()> finished) {
        const auto self = weak.lock();
        if (!self) return;
        self->services_.worker.async([weak, &desktop, scanner, manager = self->services_.manager(),
                                      previous = self->services_.ui.openWindows(), post = self->services_.postToMain,
                                      finished = std::move(finished)] {
            std::vector<std::string> diagnostics;
            std::vector<OpenWindow> rows;
            {
                // Every window the scan looks at is read from one catch-up with the desktop.
                const Decision decision = desktop.beginDecision();
                rows = scanner->scan(manager->model().registeredWindows(), previous, diagnostics);
            }
            post([weak, rows = std::move(rows), diagnostics = std::move(diagnostics), finished]() mutable {
                if (const auto self = weak.lock()) self->publishOpenWindows(std::move(rows), diagnostics);
                finished();
            });
        });
    };
}

// An unchanged list, the usual case every 2 s, touches neither the views nor the log.
void SettingsBridge::publishOpenWindows(std::vector<OpenWindow> rows, const std::vector<std::string>& diagnostics) {
    if (rows == services_.ui.openWindows()) return;
    std::string entries;
    for (const OpenWindow& row : rows) {
        if (!entries.empty()) entries += " | ";
        entries += row.label() + "#" + std::to_string(row.id);
    }
    const std::size_t count = rows.size();
    services_.ui.setOpenWindows(std::move(rows));
    services_.log.write("OPEN WINDOWS: " + std::to_string(count) + " [" + entries + "]");
    for (const std::string& line : diagnostics) services_.log.write(line);
}

void SettingsBridge::startOpenWindowsTimer() {
    if (timerRunning_) return;
    timerRunning_ = true;
    scheduleTick();
}

void SettingsBridge::scheduleTick() {
    services_.scheduler.schedule(seconds(rescanSeconds), [weak = weak_from_this(), post = services_.postToMain] {
        post(held(weak, &SettingsBridge::tick));
    });
}

void SettingsBridge::tick() {
    if (!isOpen()) {
        timerRunning_ = false;
        return;
    }
    refreshOpenWindows();
    scheduleTick();
}

}  // namespace pivora
