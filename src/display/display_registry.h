// The process-wide display model: which displays are active, which is the main one, each
// display's name, layout and visible area, and the displays the settings window and the
// keyboard shortcuts act on. Rebuilt on the main thread, read from any thread, under one lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/geometry.h"
#include "display/layout_preset.h"
#include "display/monitor_info.h"
#include "display/slot_frames.h"
#include "display/slot_id.h"
#include "display/slot_key.h"
#include "display/slot_key_order.h"

namespace pivora {

class DisplayRegistry {
public:
    // Stands for the main display while no display is known.
    static constexpr std::string_view placeholderID = "main";

    struct State {
        std::vector<std::string> activeIDs{std::string(placeholderID)};  // in order; never empty
        std::string mainID{placeholderID};
        // Names and layouts accumulate: a display once connected keeps them, so its hidden
        // slots stay labelled after it is unplugged.
        std::map<std::string, std::string, std::less<>> names;
        std::map<std::string, LayoutPreset, std::less<>> presets;  // leftRight where missing
        // Of the connected displays that have an area. The frames are in X root coordinates,
        // the same top-left-origin space as window frames, so slots need no conversion.
        std::map<std::string, std::uint32_t, std::less<>> screenNumbers;
        std::map<std::string, Rect, std::less<>> visibleFrames;
        std::string settingsID{placeholderID};  // the display the settings window edits
        std::string keyboardID{placeholderID};  // the display the keyboard shortcuts act on
        bool temporaryMain = false;             // no enabled display has an area; the main one stands in

        // The display's name; for one never named (known only from saved registrations),
        // the first 8 characters of its identifier after "display-", as slot names say it.
        std::string displayLabel(std::string_view id) const;

        friend bool operator==(const State&, const State&) = default;
    };

    // What the settings say about the displays.
    struct Choices {
        std::set<std::string> enabled;
        std::function<LayoutPreset(const std::string& id)> layoutFor;  // leftRight when unset
        std::optional<std::string> settingsSelection;
        std::optional<std::string> keyboardSelection;
    };

    static DisplayRegistry& shared();

    DisplayRegistry() = default;
    DisplayRegistry(const DisplayRegistry&) = delete;
    DisplayRegistry& operator=(const DisplayRegistry&) = delete;

    // Adopts the connected displays (in MonitorInfo::connected's order) and the settings.
    // Returns the previous main display's identifier when the main display changed, none
    // when it did not or when no display was known before.
    std::optional<std::string> configure(const std::vector<MonitorInfo>& monitors, const Choices& choices);

    // A copy of everything, from one configuration.
    State state() const;
    std::vector<std::string> activeIDs() const;

    // The order of slot keys as of now; sort with it rather than comparing key by key.
    SlotKeyOrder keyOrder() const;
    int order(std::string_view id) const;

    LayoutPreset preset(std::string_view id) const;

    // The slot's name in its display's layout, or "スロット<n>（非表示）" when the display is
    // not active or its layout has no such slot.
    std::string slotJaName(std::string_view id, SlotID slot) const;

    // The slot name, prefixed with the display's name and ":" (Japanese: a blank) unless the
    // key's display is the main display and the only active one.
    std::string name(const SlotKey& key) const;
    std::string jaName(const SlotKey& key) const;

    // Every slot of every active display, in display order then slot order.
    std::vector<SlotKey> activeKeys() const;
    // The slots of the settings display's layout.
    std::vector<SlotID> settingsSlots() const;
    // The slot on the keyboard-target display; none when its layout has no such slot.
    std::optional<SlotKey> keyboardKey(SlotID slot) const;

    // The given keys together with every active key, once each, sorted.
    std::vector<SlotKey> withActiveKeys(std::vector<SlotKey> keys) const;

    // The slot rectangles of all active displays, each in its display's visible frame;
    // a display without one contributes none.
    SlotFrames slotFrameMap() const;

private:
    mutable std::mutex mutex_;
    State state_;
};

}  // namespace pivora
