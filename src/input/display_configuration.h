// The display model kept in step with the connected displays and the display settings: it
// feeds the display registry, tells from texts built from the registry (signatures) whether
// the display order, the keyboard-target display with its layout, or the active slots
// changed, logs each change, registers the shortcuts again and realigns the registered
// windows. It also steps and flashes the keyboard-target display. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/displays.h"
#include "desktop/geometry.h"
#include "display/display_registry.h"
#include "display/monitor_info.h"
#include "display/slot_frames.h"

namespace pivora {

class Log;
class SettingsStore;

class DisplayConfiguration {
public:
    // The interface's list of the displays, which the configuration reads and replaces, and
    // the main display it names while that stands in for the enabled ones (none otherwise).
    struct Listing {
        std::function<std::vector<MonitorInfo>()> monitors;
        std::function<void(std::vector<MonitorInfo> monitors)> setMonitors;
        std::function<void(std::optional<std::string> mainID)> setTemporaryMain;
    };

    // All of it must outlive the configuration.
    struct Services {
        Displays& displays;
        DisplayRegistry& registry;
        SettingsStore& settings;
        Listing listing;
        Log& log;
        std::function<void()> registerHotKeys;
        // Moves the registered windows onto the new slot frames (on the worker).
        std::function<void(const SlotFrames& frames)> layoutChanged;
        // Flashes a display's whole frame, in global coordinates.
        std::function<void(const std::string& display, const Rect& frame)> flash;
        // The event tap's configuration follows every configuration of the displays.
        std::function<void()> tapConfigChanged = [] {};
    };

    explicit DisplayConfiguration(Services services);
    DisplayConfiguration(const DisplayConfiguration&) = delete;
    DisplayConfiguration& operator=(const DisplayConfiguration&) = delete;

    // The connected displays as the desktop reports them now.
    std::vector<MonitorInfo> connected();

    // Tells the settings which displays are connected, and which displays the saved
    // registrations name.
    void adoptConnectedMonitors(const std::vector<MonitorInfo>& monitors);
    // The display of every saved slot, in saved order; empty when nothing readable is saved.
    std::vector<std::string> savedRegistrationDisplays() const;

    // Rebuilds the registry from `monitors` and the settings and reacts to what changed. The
    // first call only logs: it registers no shortcuts and realigns nothing.
    void configureDisplays(const std::vector<MonitorInfo>& monitors, bool realign);
    // The display settings changed: configures with the listed displays (the connected ones
    // before any are listed) and realigns.
    void displaySettingsChanged();
    // Reads the connected displays and their geometry again, after the screens changed.
    void refreshMonitors();

    // Makes the next (or previous) active display the keyboard target, wrapping at both ends.
    // `source` names the command in the log ("MONITOR_NEXT", "WHEEL").
    void stepKeyboardTarget(bool forward, const std::string& source);
    // Flashes the keyboard-target display when it is connected.
    void flashKeyboardTarget();

private:
    void logMonitors(const std::vector<MonitorInfo>& monitors);

    Services services_;
    DisplayWarnings warnings_;  // kept across readings, so a flash repeats no warning
    std::string lastGeometrySignature_;
    std::string lastActiveSignature_;
    std::string lastKeyboardSignature_;
    std::string lastMonitorSignature_;
};

}  // namespace pivora
