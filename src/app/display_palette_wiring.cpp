// The shell's side of the display palette: its tiles from the display registry, and its
// hooks, which pick the keyboard target, remember the strip's place, open the settings and
// hide the strip.
#include <cmath>

#include "app/app_delegate.h"
#include "settings/settings_keys.h"

namespace pivora {

// Fills the palette from the display registry and turns its callbacks into settings changes, log
// lines and calls to the settings bridge. The hooks hold the delegate weakly, so those that need
// it skip that part once it is gone. When the palette settings change, the tiles are rebuilt first
// and the mode and place applied after.
void AppDelegate::updatePalette() {
    std::vector<MonitorInfo> monitors = ui_.monitors();
    // The interface state may have no monitors; the connected displays then supply the sizes.
    if (monitors.empty()) monitors = displayConfiguration_.connected();
    const DisplayRegistry::State state = services_.displays.state();
    std::vector<PaletteItem> items;
    for (const std::string& id : state.activeIDs) {
        const auto monitor = std::ranges::find(monitors, id, &MonitorInfo::id);
        // An active display without a monitor record keeps its tile, drawn at 16:10. The number is
        // taken before the item is added, so the first tile gets 1.
        items.push_back({.id = id,
                         .number = static_cast<int>(items.size()) + 1,
                         .name = state.displayLabel(id),
                         .size = monitor == monitors.end() ? Size{16, 10} : monitor->size});
    }
    palette_.setContent(std::move(items), state.keyboardID);
}

void AppDelegate::installPaletteHooks() {
    // The delegate must already be owned by a shared_ptr here: otherwise this pointer is empty and
    // each lock below fails.
    const std::weak_ptr<AppDelegate> weak = weak_from_this();
    Log& log = services_.log;
    DisplayRegistry& displays = services_.displays;
    palette_.onSelect = [weak, &log, &displays](const std::string& id) {
        log.write("KEYBOARD TARGET: PALETTE → " + displays.state().displayLabel(id));
        if (const auto self = weak.lock()) self->settings_.chooseKeyboardTarget(id);
    };
    palette_.onMoved = [weak, &log](Point origin) {
        if (const auto self = weak.lock()) {
            self->settings_.defaults().setString(SettingsKey::monitorPaletteOrigin, PaletteLayout::originText(origin));
        }
        // Truncation goes toward zero, so -3.7 is logged as -3; the stored text keeps the
        // fraction.
        log.write("MONITOR PALETTE: moved to (" + std::to_string(static_cast<long long>(std::trunc(origin.x))) + "," +
                  std::to_string(static_cast<long long>(std::trunc(origin.y))) + ")");
    };
    palette_.onOpenSettings = [weak, &log] {
        log.write("MONITOR PALETTE: menu → Settings");
        if (const auto self = weak.lock()) self->settingsBridge_->openSettings();
    };
    palette_.isSettingsOpen = [weak] {
        const auto self = weak.lock();
        return self && self->settingsBridge_->isOpen();
    };
    palette_.beforeFirstShow = [&ownWindows = services_.desktop.ownWindows()](std::uint32_t window) {
        ownWindows.showOnEveryDesktop(window);
    };
    // Only the stored mode changes here; the strip itself is shown or hidden by apply.
    palette_.onHide = [weak, &log] {
        log.write("MONITOR PALETTE: menu → hide");
        if (const auto self = weak.lock()) self->settings_.setPaletteMode(PaletteMode::hidden);
    };
    settings_.onPaletteChanged = [weak] {
        const auto self = weak.lock();
        if (!self) return;
        self->updatePalette();
        self->palette_.apply(self->settings_.paletteMode(), self->settings_.paletteOrigin());
    };
}

}  // namespace pivora
