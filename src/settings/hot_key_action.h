// The twelve keyboard-shortcut actions: their numbers (also the hot-key identifiers and the
// keys of the saved shortcut table), log words and Japanese titles.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "display/layout_preset.h"
#include "display/slot_id.h"

namespace pivora {

class HotKeyAction {
public:
    // The raw value is the position from 1.
    enum Kind : std::uint8_t {
        registerLeft = 1,
        registerRight,
        leftNext,
        rightNext,
        leftPrev,
        rightPrev,
        slot3Next,
        slot3Prev,
        slot4Next,
        slot4Prev,
        monitorNext,
        monitorPrev,
    };

    constexpr HotKeyAction(Kind kind) : kind_(kind) {}

    // In raw-value order.
    static std::span<const HotKeyAction> allCases();
    // None outside 1 to 12.
    static std::optional<HotKeyAction> fromRawValue(int raw);

    constexpr Kind kind() const { return kind_; }
    constexpr int rawValue() const { return kind_; }

    std::string_view logName() const;  // "SWITCH_LEFT", ...
    std::string_view title() const;    // fixed, as the diagnostics menu lists the shortcuts
    // A switch or display step forward; the register actions are not forward.
    bool isForward() const;
    bool isRegister() const { return kind_ == registerLeft || kind_ == registerRight; }
    // The slot a register or switch action names; none for the display steps.
    std::optional<SlotID> slot() const;

    // The title in the settings shortcut grid, naming the slot after the layout's Japanese
    // slot names ("左枠：次"; "スロット3：次" where the layout has no third slot).
    std::string title(LayoutPreset preset) const;

    // The grid's rows for a layout: per slot the backward then the forward switch action,
    // then the two display actions. The register actions are never listed.
    static std::vector<HotKeyAction> settingsActions(LayoutPreset preset);

    friend constexpr auto operator<=>(HotKeyAction, HotKeyAction) = default;

private:
    Kind kind_;
};

}  // namespace pivora
