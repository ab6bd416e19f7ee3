// The palette's tiles from the display registry, and its hooks.
#include "app/palette_wiring.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "settings/settings_keys.h"
#include "worker/weakly.h"

namespace pivora {

// Turns the registry's state into palette tiles, and the palette's events into settings changes,
// log lines and calls on the settings bridge. install() sets the hooks; a change reported by the
// store comes back through applySettings(). Both applySettings() and screensChanged() run update()
// first, so the palette has current tiles before it is shown, hidden or placed.
std::shared_ptr<PaletteWiring> PaletteWiring::create(Services services) {
    return std::shared_ptr<PaletteWiring>(new PaletteWiring(std::move(services)));
}

PaletteWiring::PaletteWiring(Services services) : services_(std::move(services)) {}

void PaletteWiring::update() {
    std::vector<MonitorInfo> monitors = services_.ui.monitors();
    // Until the UI state lists a display, sizes come from the connected ones; without this each
    // tile would get the fallback size.
    if (monitors.empty()) monitors = services_.displayConfiguration.connected();
    const DisplayRegistry::State state = services_.displays.state();
    std::vector<PaletteItem> items;
    for (const std::string& id : state.activeIDs) {
        const auto monitor = std::ranges::find(monitors, id, &MonitorInfo::id);
        // The number is worked out before the push, so the first active id gets 1 and the second
        // 2. An id with no monitor entry keeps its tile, sized 16 by 10.
        items.push_back({.id = id,
                         .number = static_cast<int>(items.size()) + 1,
                         .name = state.displayLabel(id),
                         .size = monitor == monitors.end() ? Size{16, 10} : monitor->size});
    }
    services_.palette.setContent(std::move(items), state.keyboardID);
}

void PaletteWiring::screensChanged() {
    update();
    services_.palette.followScreens();
}

void PaletteWiring::applySettings() {
    update();
    services_.palette.apply(services_.settings.paletteMode(), services_.settings.paletteOrigin());
}

void PaletteWiring::install() {
    // Needs a shared_ptr to own this object already, as after create(); in the constructor the
    // pointer would be empty and the hooks could not reach the settings.
    const std::weak_ptr<PaletteWiring> weak = weak_from_this();
    Log& log = services_.log;
    const DisplayRegistry& displays = services_.displays;
    DisplayPalette& palette = services_.palette;
    palette.onSelect = [weak, &log, &displays](const std::string& id) {
        log.write("KEYBOARD TARGET: PALETTE → " + displays.state().displayLabel(id));
        if (const auto self = weak.lock()) self->services_.settings.chooseKeyboardTarget(id);
    };
    palette.onMoved = [weak, &log](Point origin) {
        if (const auto self = weak.lock()) {
            self->services_.settings.defaults().setString(SettingsKey::monitorPaletteOrigin,
                                                          PaletteLayout::originText(origin));
        }
        // Truncated towards zero for the log only: (-12.7, 40.9) is logged as (-12,40), while
        // originText() gets the point as it came.
        log.write("MONITOR PALETTE: moved to (" + std::to_string(static_cast<long long>(std::trunc(origin.x))) + "," +
                  std::to_string(static_cast<long long>(std::trunc(origin.y))) + ")");
    };
    palette.onOpenSettings = [weak, &log] {
        log.write("MONITOR PALETTE: menu → Settings");
        if (const auto self = weak.lock()) self->services_.settingsBridge.openSettings();
    };
    palette.isSettingsOpen = [weak] {
        const auto self = weak.lock();
        return self && self->services_.settingsBridge.isOpen();
    };
    palette.mainVisibleFrame = [&displays]() -> std::optional<Rect> {
        const DisplayRegistry::State state = displays.state();
        const auto frame = state.visibleFrames.find(state.mainID);
        if (frame == state.visibleFrames.end()) return std::nullopt;
        return frame->second;
    };
    // Refers to OwnWindows itself, not through services_, so the hook does not touch the wiring.
    palette.beforeFirstShow = [&ownWindows = services_.ownWindows](std::uint32_t window) {
        ownWindows.showOnEveryDesktop(window);
    };
    palette.onHide = [weak, &log] {
        log.write("MONITOR PALETTE: menu → hide");
        if (const auto self = weak.lock()) self->services_.settings.setPaletteMode(PaletteMode::hidden);
    };
    services_.settings.onPaletteChanged = weakly(weak, &PaletteWiring::applySettings);
}

}  // namespace pivora
