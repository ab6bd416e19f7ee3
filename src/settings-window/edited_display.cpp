// The edited display.
#include "settings-window/edited_display.h"

#include <algorithm>

#include "display/display_registry.h"
#include "settings/settings_store.h"

namespace pivora {

EditedDisplay editedDisplay(const SettingsStore& settings, const std::vector<MonitorInfo>& monitors,
                            const DisplayRegistry& displays) {
    EditedDisplay edited;
    edited.monitor = settings.effectiveMonitor(monitors);
    if (!edited.monitor) {
        edited.id = displays.state().mainID;
        return edited;
    }
    edited.id = edited.monitor->id;
    const std::vector<std::string> active = displays.activeIDs();
    edited.preview = std::ranges::find(active, edited.id) == active.end();
    edited.layout = settings.layout(*edited.monitor);
    return edited;
}

}  // namespace pivora
