// Configuration of the display model and everything derived from it. Every public
// operation takes the lock once and works on the state alone while holding it; nothing
// outside the registry runs under the lock.
#include "display/display_registry.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace pivora {
namespace {

using State = DisplayRegistry::State;

enum class Language { english, japanese };

bool isActive(const State& s, std::string_view id) { return std::ranges::find(s.activeIDs, id) != s.activeIDs.end(); }

LayoutPreset presetOf(const State& s, std::string_view id) {
    const auto it = s.presets.find(id);
    return it == s.presets.end() ? LayoutPreset{} : it->second;
}

std::string slotName(const State& s, std::string_view id, SlotID slot, Language language) {
    const LayoutPreset preset = presetOf(s, id);
    const bool shown =
        isActive(s, id) && slot.rawValue >= 0 && static_cast<std::size_t>(slot.rawValue) < preset.cellCount();
    const std::string number = std::to_string(slot.rawValue + 1);
    if (language == Language::english) {
        return shown ? std::string(preset.logNames()[slot.rawValue]) : "Slot" + number + "(hidden)";
    }
    return shown ? std::string(preset.jaNames()[slot.rawValue]) : "スロット" + number + "（非表示）";
}

// The first `count` characters of UTF-8 text, never cutting a character.
std::string_view leadingCharacters(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size(); ++end) {
        const bool startsCharacter = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
        if (startsCharacter && seen++ == count) break;
    }
    return text.substr(0, end);
}

std::string keyName(const State& s, const SlotKey& key, Language language) {
    std::string slot = slotName(s, key.display, key.slot, language);
    const bool mainAlone = s.activeIDs.size() == 1 && s.activeIDs.front() == s.mainID && key.display == s.mainID;
    if (mainAlone) return slot;
    return s.displayLabel(key.display) + (language == Language::english ? ":" : " ") + slot;
}

std::vector<SlotID> slotsOf(LayoutPreset preset) {
    std::vector<SlotID> slots;
    for (std::size_t i = 0; i < preset.cellCount(); ++i) slots.push_back(SlotID{static_cast<int>(i)});
    return slots;
}

std::vector<SlotKey> keysOfActiveDisplays(const State& s) {
    std::vector<SlotKey> keys;
    for (const std::string& id : s.activeIDs) {
        for (SlotID slot : slotsOf(presetOf(s, id))) keys.push_back(SlotKey{id, slot});
    }
    return keys;
}

}  // namespace

// A display the registry has no name for is told apart by its identifier; every identifier
// starts "display-", so the part after it is what differs.
std::string DisplayRegistry::State::displayLabel(std::string_view id) const {
    if (const auto it = names.find(id); it != names.end()) return it->second;
    std::string_view distinct = id;
    if (distinct.starts_with("display-")) distinct.remove_prefix(std::string_view("display-").size());
    return std::string(leadingCharacters(distinct, 8));
}

// Never destroyed: the worker reads it up to the process's very end.
DisplayRegistry& DisplayRegistry::shared() {
    static DisplayRegistry* const registry = new DisplayRegistry();
    return *registry;
}

std::optional<std::string> DisplayRegistry::configure(const std::vector<MonitorInfo>& monitors,
                                                      const Choices& choices) {
    const auto main = std::ranges::find_if(monitors, &MonitorInfo::isMain);
    const std::string mainID = main == monitors.end() ? std::string(placeholderID) : main->id;

    decltype(State::visibleFrames) visibleFrames;
    decltype(State::screenNumbers) screenNumbers;
    std::vector<std::string> active;
    for (const MonitorInfo& m : monitors) {
        if (!m.visibleFrame || !visibleFrames.emplace(m.id, *m.visibleFrame).second) continue;
        screenNumbers.emplace(m.id, m.displayID);
        if (choices.enabled.contains(m.id)) active.push_back(m.id);
    }
    const bool temporaryMain = active.empty() && visibleFrames.contains(mainID);
    if (active.empty()) active.push_back(mainID);

    // The settings' layouts are read before the lock is taken, so a layoutFor that asks the
    // registry cannot deadlock.
    std::vector<std::pair<std::string, LayoutPreset>> layouts;
    for (const MonitorInfo& m : monitors) {
        layouts.emplace_back(m.id, choices.layoutFor ? choices.layoutFor(m.id) : LayoutPreset{});
    }

    const auto chosenIfActive = [&](const std::optional<std::string>& choice) {
        return choice && std::ranges::find(active, *choice) != active.end();
    };
    std::string settingsID = chosenIfActive(choices.settingsSelection) ? *choices.settingsSelection : mainID;
    std::string keyboardID = chosenIfActive(choices.keyboardSelection)           ? *choices.keyboardSelection
                             : std::ranges::find(active, mainID) != active.end() ? mainID
                                                                                 : active.front();

    std::string previousMainID;
    {
        std::lock_guard lock(mutex_);
        previousMainID = std::exchange(state_.mainID, mainID);
        state_.activeIDs = std::move(active);
        state_.temporaryMain = temporaryMain;
        for (const MonitorInfo& m : monitors) state_.names.insert_or_assign(m.id, m.name);
        for (auto& [id, preset] : layouts) state_.presets.insert_or_assign(std::move(id), preset);
        state_.visibleFrames = std::move(visibleFrames);
        state_.screenNumbers = std::move(screenNumbers);
        state_.settingsID = std::move(settingsID);
        state_.keyboardID = std::move(keyboardID);
    }
    if (previousMainID == mainID || previousMainID == placeholderID) return std::nullopt;
    return previousMainID;
}

DisplayRegistry::State DisplayRegistry::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

std::vector<std::string> DisplayRegistry::activeIDs() const {
    std::lock_guard lock(mutex_);
    return state_.activeIDs;
}

SlotKeyOrder DisplayRegistry::keyOrder() const { return SlotKeyOrder(activeIDs()); }

int DisplayRegistry::order(std::string_view id) const { return keyOrder().position(id); }

LayoutPreset DisplayRegistry::preset(std::string_view id) const {
    std::lock_guard lock(mutex_);
    return presetOf(state_, id);
}

std::string DisplayRegistry::slotJaName(std::string_view id, SlotID slot) const {
    std::lock_guard lock(mutex_);
    return slotName(state_, id, slot, Language::japanese);
}

std::string DisplayRegistry::name(const SlotKey& key) const {
    std::lock_guard lock(mutex_);
    return keyName(state_, key, Language::english);
}

std::string DisplayRegistry::jaName(const SlotKey& key) const {
    std::lock_guard lock(mutex_);
    return keyName(state_, key, Language::japanese);
}

std::vector<SlotKey> DisplayRegistry::activeKeys() const {
    std::lock_guard lock(mutex_);
    return keysOfActiveDisplays(state_);
}

std::vector<SlotID> DisplayRegistry::settingsSlots() const {
    std::lock_guard lock(mutex_);
    return slotsOf(presetOf(state_, state_.settingsID));
}

std::optional<SlotKey> DisplayRegistry::keyboardKey(SlotID slot) const {
    std::lock_guard lock(mutex_);
    const std::size_t count = presetOf(state_, state_.keyboardID).cellCount();
    if (slot.rawValue < 0 || static_cast<std::size_t>(slot.rawValue) >= count) return std::nullopt;
    return SlotKey{state_.keyboardID, slot};
}

std::vector<SlotKey> DisplayRegistry::withActiveKeys(std::vector<SlotKey> keys) const {
    std::vector<SlotKey> active;
    std::vector<std::string> activeIDs;
    {
        std::lock_guard lock(mutex_);
        active = keysOfActiveDisplays(state_);
        activeIDs = state_.activeIDs;
    }
    std::unordered_set<SlotKey> seen(keys.begin(), keys.end());
    for (SlotKey& key : active) {
        if (seen.insert(key).second) keys.push_back(std::move(key));
    }
    std::ranges::sort(keys, SlotKeyOrder(std::move(activeIDs)));
    return keys;
}

SlotFrames DisplayRegistry::slotFrameMap() const {
    std::lock_guard lock(mutex_);
    SlotFrames frames;
    for (const std::string& id : state_.activeIDs) {
        const auto visible = state_.visibleFrames.find(id);
        if (visible == state_.visibleFrames.end()) continue;
        const std::vector<Rect> rects = presetOf(state_, id).frames(visible->second);
        for (std::size_t i = 0; i < rects.size(); ++i) {
            frames.items.push_back({SlotKey{id, SlotID{static_cast<int>(i)}}, rects[i]});
        }
    }
    return frames;
}

}  // namespace pivora
