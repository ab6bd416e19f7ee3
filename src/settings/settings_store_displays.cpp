// The settings store's per-display settings: layouts, ON/OFF with the last-ON rule, displays
// seen for the first time, the move to display model 2, and the keyboard-target and settings
// displays.
#include <algorithm>

#include "display/display_registry.h"
#include "log/log.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

namespace pivora {
namespace {

bool contains(const std::vector<std::string>& ids, std::string_view id) {
    return std::ranges::find(ids, id) != ids.end();
}

// Gives back a copy, so the result stays valid after `monitors` is gone.
std::optional<MonitorInfo> withID(const std::vector<MonitorInfo>& monitors, std::string_view id) {
    const auto found = std::ranges::find(monitors, id, &MonitorInfo::id);
    return found == monitors.end() ? std::nullopt : std::optional(*found);
}

// The main display of the list, else its first; none for an empty list.
std::optional<MonitorInfo> mainOrFirst(const std::vector<MonitorInfo>& monitors) {
    // With several displays flagged as main, the first in list order is taken.
    const auto main = std::ranges::find_if(monitors, &MonitorInfo::isMain);
    if (main != monitors.end()) return *main;
    return monitors.empty() ? std::nullopt : std::optional(monitors.front());
}

}  // namespace

LayoutPreset SettingsStore::layout(const MonitorInfo& monitor) const {
    const auto found = monitorLayouts_.find(monitor.id);
    // The fallback is not stored: a display nobody set a layout for stays absent from
    // monitorLayouts_, which noteConnectedMonitors reads as having no setting.
    return found == monitorLayouts_.end() ? LayoutPreset::leftRight : found->second;
}

void SettingsStore::setLayout(LayoutPreset preset, const MonitorInfo& monitor) {
    monitorLayouts_.insert_or_assign(monitor.id, preset);
    saveMonitorLayouts();
    // A layout is stored for an OFF display too; being ON or OFF changes only the log text here.
    const bool applied = enabledMonitors_.contains(monitor.id);
    log("SETTINGS: layout for " + monitor.name + " (" + monitor.id + ") = " + std::string(preset.rawValue()) +
        (applied ? " (applied)" : " (saved only)"));
    publish(onDisplaysChanged);
}

bool SettingsStore::isLastConnectedEnabled(std::string_view id, const std::vector<std::string>& connected) const {
    const auto isOn = [&](const std::string& each) { return enabledMonitors_.contains(each); };
    // With A, B and C ON and A and D connected, the count is 1: A is the last one, while B is not,
    // because it is not connected. The count relies on `connected` naming each display once.
    return enabledMonitors_.contains(std::string(id)) && contains(connected, id) &&
           std::ranges::count_if(connected, isOn) == 1;
}

void SettingsStore::setEnabled(bool on, const MonitorInfo& monitor) {
    // Switching OFF a display that is not connected is never refused, and while
    // connectedMonitorIDs still returns its default empty list, no OFF is.
    if (on) {
        enabledMonitors_.insert(monitor.id);
    } else if (isLastConnectedEnabled(monitor.id, connectedMonitorIDs())) {
        // Leaves before the save and the hook, so a refused OFF changes neither the stored set nor
        // the one in memory.
        log("SETTINGS: refused OFF for " + monitor.name + " (last connected ON display)");
        return;
    } else {
        enabledMonitors_.erase(monitor.id);
    }
    saveMonitorSet(SettingsKey::enabledMonitors, enabledMonitors_);
    log("SETTINGS: " + monitor.name + " (" + monitor.id + ") Pivora " + (on ? "ON" : "OFF"));
    publish(onDisplaysChanged);
}

void SettingsStore::noteConnectedMonitors(const std::vector<std::string>& connected,
                                          const std::vector<std::string>& registrationDisplays) {
    bool firstLaunch = false;
    // The presence of the key decides, not an empty set: a stored empty list already means that
    // displays have been recorded once.
    if (!defaults_.contains(SettingsKey::knownMonitors)) {
        // The flag dates from the store's creation, so settings written since then, such as those
        // of migrateDisplayModelIfNeeded, do not make a first launch look like a later one.
        if (hadDisplaySettingsAtLaunch_) {
            // Displays set up before any were recorded as known: everything the settings name
            // counts as seen, and which displays are ON stays as it was.
            knownMonitors_.insert(connected.begin(), connected.end());
            // These three sources also name displays that are unplugged now; once known, they are
            // passed over when they are connected again.
            knownMonitors_.insert(enabledMonitors_.begin(), enabledMonitors_.end());
            for (const auto& [id, preset] : monitorLayouts_) knownMonitors_.insert(id);
            knownMonitors_.insert(registrationDisplays.begin(), registrationDisplays.end());
            saveMonitorSet(SettingsKey::knownMonitors, knownMonitors_);
            log("MONITORS: known displays recorded from the existing settings (" +
                std::to_string(knownMonitors_.size()) + ") — ON/OFF unchanged");
            return;
        }
        // Written before the loop because a call with no connected display returns without saving;
        // the next call then finds the key and is no longer a first launch.
        defaults_.setStringList(SettingsKey::knownMonitors, {});
        firstLaunch = true;
    }

    struct Seen {
        std::string id;
        bool switchedOn;
    };
    std::vector<Seen> seen;
    for (const std::string& id : connected) {
        if (knownMonitors_.contains(id)) continue;
        // Recorded at once, so an identifier repeated in `connected` is handled a single time.
        knownMonitors_.insert(id);
        // Nothing was ever switched OFF before a first launch, whatever the file names.
        const bool keep = enabledMonitors_.contains(id) ||
                          (!firstLaunch && (monitorLayouts_.contains(id) || contains(registrationDisplays, id)));
        // If B has a stored layout but is not ON, a later launch keeps it OFF, while a first
        // launch ignores the layout and switches it ON.
        if (!keep) enabledMonitors_.insert(id);
        seen.push_back({id, !keep});
    }
    if (seen.empty()) return;
    saveMonitorSet(SettingsKey::knownMonitors, knownMonitors_);
    // When every new display kept its setting, the ON set is unchanged and is not written.
    if (std::ranges::any_of(seen, &Seen::switchedOn)) saveMonitorSet(SettingsKey::enabledMonitors, enabledMonitors_);
    for (const Seen& display : seen) {
        const std::string outcome = display.switchedOn                      ? "ON (default for a new display)"
                                    : enabledMonitors_.contains(display.id) ? "saved setting kept (ON)"
                                                                            : "saved setting kept (OFF)";
        log("MONITORS: first seen " + display.id + " — " + outcome);
    }
}

void SettingsStore::migrateDisplayModelIfNeeded(const std::optional<std::string>& mainID) {
    // A missing version counts as 0, so 0 and 1 both migrate and 2 or higher returns.
    const std::int64_t version = defaults_.getInteger(SettingsKey::displayModelVersion).value_or(0);
    if (version > 1) return;
    // The version stays unwritten here, so a later call with a real identifier still migrates.
    if (!mainID || *mainID == DisplayRegistry::placeholderID) {
        log("DISPLAY MODEL V2: migration postponed — no main display UUID");
        return;
    }
    // Looked up before the assignment below replaces the value, since the log line shows both
    // layouts.
    const auto previous = monitorLayouts_.find(*mainID);
    const std::string previousText =
        previous == monitorLayouts_.end() ? "none" : std::string(previous->second.rawValue());
    monitorLayouts_.insert_or_assign(*mainID, legacyLayoutPreset_);
    saveMonitorLayouts();
    // insert reports false in `second` when the identifier was already in the set.
    const bool alreadyOn = !enabledMonitors_.insert(*mainID).second;
    saveMonitorSet(SettingsKey::enabledMonitors, enabledMonitors_);
    // Written after the layout and the ON set: if the process ends before this, the next launch
    // migrates again instead of skipping a half-done move.
    defaults_.setInteger(SettingsKey::displayModelVersion, 2);
    log("DISPLAY MODEL V2: migrated (version " + std::to_string(version) + " → 2) main=" + *mainID + " layout " +
        previousText + " → " + std::string(legacyLayoutPreset_.rawValue()) + " (from layoutPreset) enabled " +
        (alreadyOn ? "already" : "added") + "; other displays unchanged");
}

void SettingsStore::chooseKeyboardTarget(const std::string& id) {
    // For a new target, onDisplaysChanged has run by the time this returns, so
    // onKeyboardTargetChosen comes second; for the same target only the latter runs.
    setKeyboardTargetID(id);
    // Also when it was the target already: the user sees which display that is.
    publish(onKeyboardTargetChosen);
}

void SettingsStore::setKeyboardTargetID(std::optional<std::string> id) {
    if (id == keyboardTargetID_) return;
    keyboardTargetID_ = std::move(id);
    if (keyboardTargetID_) {
        defaults_.setString(SettingsKey::keyboardTargetDisplay, *keyboardTargetID_);
    } else {
        // No choice is stored as a missing key; "main" in the log line is only its wording.
        defaults_.remove(SettingsKey::keyboardTargetDisplay);
    }
    log("SETTINGS: keyboard target = " + keyboardTargetID_.value_or("main"));
    publish(onDisplaysChanged);
}

std::optional<MonitorInfo> SettingsStore::keyboardTarget(const std::vector<MonitorInfo>& monitors) const {
    // An inactive or unlisted choice is passed over but not cleared, so it takes effect again once
    // the display is back.
    if (keyboardTargetID_ && contains(displays_.activeIDs(), *keyboardTargetID_)) {
        if (auto chosen = withID(monitors, *keyboardTargetID_)) return chosen;
    }
    return mainOrFirst(monitors);
}

void SettingsStore::setSettingsMonitorID(std::optional<std::string> id) {
    // Compared before the move; choosing none when none is set also counts as no change.
    if (id == settingsMonitorID_) return;
    settingsMonitorID_ = std::move(id);
    if (settingsMonitorID_) {
        defaults_.setString(SettingsKey::settingsMonitorID, *settingsMonitorID_);
    } else {
        defaults_.remove(SettingsKey::settingsMonitorID);
    }
    log("SETTINGS: monitor = " + settingsMonitorID_.value_or("main"));
    publish(onDisplaysChanged);
}

std::optional<MonitorInfo> SettingsStore::effectiveMonitor(const std::vector<MonitorInfo>& monitors) const {
    // Activity is not checked here, unlike in keyboardTarget, so an inactive display can still be
    // edited.
    if (settingsMonitorID_) {
        if (auto chosen = withID(monitors, *settingsMonitorID_)) return chosen;
    }
    return mainOrFirst(monitors);
}

void SettingsStore::saveMonitorLayouts() {
    std::map<std::string, std::string> raw;
    // The whole map is written each time, including layouts of displays that are not connected.
    for (const auto& [id, preset] : monitorLayouts_) raw.emplace(id, preset.rawValue());
    defaults_.setStringMap(SettingsKey::monitorLayouts, raw);
}

void SettingsStore::saveMonitorSet(std::string_view key, const std::set<std::string>& ids) {
    // The set makes the stored list sorted and free of duplicates.
    defaults_.setStringList(key, std::vector<std::string>(ids.begin(), ids.end()));
}

}  // namespace pivora
