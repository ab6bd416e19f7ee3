// The chips' spring-loading.
#include "settings-window/monitor_spring_load.h"

#include <algorithm>

#include "display/display_registry.h"
#include "settings/settings_store.h"

namespace pivora {

bool MonitorSpringLoad::validate(const std::string& monitorID, bool carriesText) const {
    const std::vector<std::string> active = services_.displays.activeIDs();
    return carriesText && std::ranges::find(active, monitorID) != active.end();
}

void MonitorSpringLoad::entered(const std::string& monitorID) {
    services_.hovering = monitorID;
    // A drag that leaves and comes back meanwhile leaves this check standing: it switches at
    // the rest after the first entry.
    services_.schedule(seconds(restSeconds),
                       [&settings = services_.settings, &hovering = services_.hovering, monitorID] {
                           if (hovering == monitorID && settings.settingsMonitorID() != monitorID)
                               settings.setSettingsMonitorID(monitorID);
                       });
}

}  // namespace pivora
