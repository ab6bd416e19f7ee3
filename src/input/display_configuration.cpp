// Configuring the display registry and reacting to its changes.
#include "input/display_configuration.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/log_list.h"
#include "log/log.h"
#include "persistence/saved_registrations_json.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "worker/rect.h"

namespace pivora {
namespace {

std::string whole(double value) { return std::to_string(std::isfinite(value) ? static_cast<long long>(value) : 0LL); }

std::string sizeText(const Size& size) { return whole(size.width) + "×" + whole(size.height); }

std::string joined(const std::vector<std::string>& texts, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < texts.size(); ++i) text += (i == 0 ? "" : std::string(separator)) + texts[i];
    return text;
}

// For each display in the desktop's order: its number, ":", its frame, "/" and its work area,
// the texts joined by ",".
std::string geometrySignature(const std::vector<DisplayFacts>& displays) {
    std::vector<std::string> screens;
    for (const DisplayFacts& facts : displays) {
        screens.push_back(std::to_string(facts.number) + ":" + shortText(facts.frame) + "/" +
                          shortText(facts.workArea));
    }
    return joined(screens, ",");
}

// The same displays in the same order, by everything but their areas: a change of area alone
// is a change of geometry, not of the display list.
bool sameDisplays(const std::vector<MonitorInfo>& a, const std::vector<MonitorInfo>& b) {
    return std::ranges::equal(a, b, [](const MonitorInfo& x, const MonitorInfo& y) {
        return x.id == y.id && x.displayID == y.displayID && x.name == y.name && x.size == y.size &&
               x.pixelSize == y.pixelSize && x.isMain == y.isMain;
    });
}

// Every active slot with its frame: "<display>/<slot>=<frame>", joined by ",".
std::string activeSlotSignature(const SlotFrames& frames) {
    std::vector<std::string> slots;
    for (const SlotFrames::Item& item : frames.items) {
        slots.push_back(item.key.display + "/" + std::to_string(item.key.slot.rawValue) + "=" + shortText(item.rect));
    }
    return joined(slots, ",");
}

}  // namespace

DisplayConfiguration::DisplayConfiguration(Services services)
    : services_(std::move(services)), warnings_(services_.log) {}

std::vector<MonitorInfo> DisplayConfiguration::connected() {
    return MonitorInfo::connected(services_.displays, warnings_);
}

void DisplayConfiguration::adoptConnectedMonitors(const std::vector<MonitorInfo>& monitors) {
    std::vector<std::string> ids;
    for (const MonitorInfo& monitor : monitors) ids.push_back(monitor.id);
    services_.settings.noteConnectedMonitors(ids, savedRegistrationDisplays());
}

std::vector<std::string> DisplayConfiguration::savedRegistrationDisplays() const {
    const std::optional<std::string> text = services_.settings.defaults().getString(SettingsKey::registrations);
    const std::optional<SavedRegistrations> saved = text ? decodeSavedRegistrations(*text) : std::nullopt;
    std::vector<std::string> displays;
    if (saved) {
        for (const SavedSlot& slot : saved->slots) displays.push_back(slot.display);
    }
    return displays;
}

void DisplayConfiguration::configureDisplays(const std::vector<MonitorInfo>& monitors, bool realign) {
    const SettingsStore& settings = services_.settings;
    DisplayRegistry& registry = services_.registry;
    Log& log = services_.log;

    DisplayRegistry::Choices choices;
    choices.enabled = settings.enabledMonitors();
    choices.layoutFor = [&settings](const std::string& id) {
        const auto stored = settings.monitorLayouts().find(id);
        return stored == settings.monitorLayouts().end() ? LayoutPreset{} : stored->second;
    };
    choices.settingsSelection = settings.settingsMonitorID();
    choices.keyboardSelection = settings.keyboardTargetID();
    const std::optional<std::string> previousMain = registry.configure(monitors, choices);
    const DisplayRegistry::State state = registry.state();

    if (previousMain) {
        log.write("DISPLAY: main display changed " + state.displayLabel(*previousMain) + " → " +
                  state.displayLabel(state.mainID) + "; registrations, layouts and ON/OFF unchanged");
    }
    services_.tapConfigChanged();
    // The display palette follows here once it exists.
    services_.listing.setTemporaryMain(state.temporaryMain ? std::optional(state.mainID) : std::nullopt);

    const std::string order = joined(state.activeIDs, ",");
    if (order != lastMonitorSignature_) {
        lastMonitorSignature_ = order;
        std::vector<std::string> positions;
        for (std::size_t i = 0; i < state.activeIDs.size(); ++i) {
            positions.push_back(std::to_string(i + 1) + "=" + state.displayLabel(state.activeIDs[i]));
        }
        log.write("MONITOR ORDER: " + joined(positions, " ") +
                  " (connected ON displays: main first, then connection order)");
    }

    const std::string keyboardLayout(registry.preset(state.keyboardID).rawValue());
    const std::string keyboard = state.keyboardID + "/" + keyboardLayout;
    if (keyboard != lastKeyboardSignature_) {
        const bool first = lastKeyboardSignature_.empty();
        lastKeyboardSignature_ = keyboard;
        log.write("HOTKEY TARGET: " + state.displayLabel(state.keyboardID) + " (" + keyboardLayout + ")");
        // At start-up the shortcuts are registered once everything is wired.
        if (!first) services_.registerHotKeys();
    }

    const SlotFrames frames = registry.slotFrameMap();
    const std::string active = activeSlotSignature(frames);
    if (active != lastActiveSignature_) {
        const bool first = lastActiveSignature_.empty();
        lastActiveSignature_ = active;
        std::vector<std::string> names;
        for (const std::string& id : state.activeIDs) names.push_back(state.displayLabel(id));
        std::vector<std::string> slots;
        for (const SlotFrames::Item& item : frames.items)
            slots.push_back(registry.name(item.key) + shortText(item.rect));
        log.write("DISPLAYS: active=" + logList(names) + " " +
                  (state.temporaryMain ? "(no ON display connected → main used temporarily, not saved) " : "") +
                  "settings=" + state.displayLabel(state.settingsID) + " slots=" + logList(slots));
        if (realign && !first) services_.layoutChanged(frames);
    }
}

void DisplayConfiguration::displaySettingsChanged() {
    const std::vector<MonitorInfo> listed = services_.listing.monitors();
    configureDisplays(listed.empty() ? connected() : listed, true);
}

void DisplayConfiguration::refreshMonitors() {
    // One reading for both: the window manager may write the work area between two.
    const std::vector<DisplayFacts> facts = services_.displays.connectedDisplays();
    const std::vector<MonitorInfo> monitors = MonitorInfo::connected(facts, warnings_);
    const std::string geometry = geometrySignature(facts);
    const bool changedGeometry = geometry != lastGeometrySignature_;
    lastGeometrySignature_ = geometry;

    if (sameDisplays(monitors, services_.listing.monitors())) {
        if (!changedGeometry) return;
        services_.log.write("DISPLAY GEOMETRY: changed → rebuilding slot frames [" + geometry + "]");
        // The listed displays carry the areas the registry lays the slots out in.
        services_.listing.setMonitors(monitors);
        configureDisplays(monitors, true);
        return;
    }
    adoptConnectedMonitors(monitors);
    services_.listing.setMonitors(monitors);
    configureDisplays(monitors, true);
    logMonitors(monitors);
}

void DisplayConfiguration::stepKeyboardTarget(bool forward, const std::string& source) {
    const DisplayRegistry::State state = services_.registry.state();
    const std::vector<std::string>& ids = state.activeIDs;
    if (ids.empty()) return;
    const auto found = std::ranges::find(ids, state.keyboardID);
    const std::size_t current = found == ids.end() ? 0 : static_cast<std::size_t>(found - ids.begin());
    const std::size_t count = ids.size();
    const std::size_t next = forward ? (current + 1) % count : (current + count - 1) % count;
    services_.log.write("KEYBOARD TARGET: " + source + " " + (forward ? "next" : "prev") + " → " +
                        state.displayLabel(ids[next]));
    // The store's hooks reconfigure the displays (registering the shortcuts for the new
    // target) and flash it.
    services_.settings.chooseKeyboardTarget(ids[next]);
}

void DisplayConfiguration::flashKeyboardTarget() {
    const std::string id = services_.registry.state().keyboardID;
    const std::vector<MonitorInfo> monitors = connected();
    const auto info = std::ranges::find(monitors, id, &MonitorInfo::id);
    if (info == monitors.end()) return;
    const std::vector<DisplayFacts> facts = services_.displays.connectedDisplays();
    const auto screen = std::ranges::find(facts, info->displayID, &DisplayFacts::number);
    if (screen == facts.end()) return;
    services_.log.write("MONITOR FLASH: " + info->name + " " + shortText(screen->frame));
    services_.flash(id, screen->frame);
}

void DisplayConfiguration::logMonitors(const std::vector<MonitorInfo>& monitors) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const MonitorInfo& m = monitors[i];
        texts.push_back("[" + std::to_string(i + 1) + "] " + m.name + " " + sizeText(m.size) + "pt " +
                        sizeText(m.pixelSize) + "px" + (m.size.width < m.size.height ? " portrait" : "") +
                        (m.isMain ? " main" : "") + " displayID=" + std::to_string(m.displayID) + " uuid=" + m.id);
    }
    services_.log.write("MONITORS: " + joined(texts, " | "));
}

}  // namespace pivora
