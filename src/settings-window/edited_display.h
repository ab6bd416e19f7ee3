// The display the settings window edits, as every section of the view derives it from the
// settings, the connected displays and the display model.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "display/layout_preset.h"
#include "display/monitor_info.h"

namespace pivora {

class DisplayRegistry;
class SettingsStore;

struct EditedDisplay {
    std::optional<MonitorInfo> monitor;  // none when no display is connected
    std::string id;                      // the main display's without a monitor
    bool preview = false;                // switched off: its layout is only stored
    LayoutPreset layout = LayoutPreset::leftRight;
};

EditedDisplay editedDisplay(const SettingsStore& settings, const std::vector<MonitorInfo>& monitors,
                            const DisplayRegistry& displays);

}  // namespace pivora
