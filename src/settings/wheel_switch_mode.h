// A wheel switch's mode: one of the wheel triggers that its Choices offer. Choices gives
// `enum Kind` (numbered from 0, in the picker's order) and `triggers`, the trigger of each Kind
// by number; the mode's stored name and title are its trigger's.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "settings/wheel_trigger.h"

namespace pivora {

template <typename Choices>
class WheelSwitchMode : public Choices {
public:
    using Kind = typename Choices::Kind;

    constexpr WheelSwitchMode(Kind kind) : kind_(kind) {}

    static std::span<const WheelSwitchMode> allCases() {
        static constexpr auto cases = casesOf(std::make_index_sequence<Choices::triggers.size()>{});
        return cases;
    }

    // Exact, case-sensitive match of a raw value; none otherwise.
    static std::optional<WheelSwitchMode> fromRawValue(std::string_view raw) {
        for (const WheelSwitchMode mode : allCases()) {
            if (mode.rawValue() == raw) return mode;
        }
        return std::nullopt;
    }

    constexpr Kind kind() const { return kind_; }
    constexpr WheelTrigger trigger() const { return Choices::triggers[kind_]; }
    std::string_view rawValue() const { return pivora::rawValue(trigger()); }
    std::string_view title() const { return pivora::title(trigger()); }

    // Both use the same trigger, unless this mode is off.
    template <typename OtherChoices>
    constexpr bool conflicts(WheelSwitchMode<OtherChoices> other) const {
        return trigger() != WheelTrigger::off && trigger() == other.trigger();
    }

    friend constexpr bool operator==(WheelSwitchMode a, WheelSwitchMode b) { return a.kind_ == b.kind_; }

private:
    template <std::size_t... I>
    static constexpr std::array<WheelSwitchMode, sizeof...(I)> casesOf(std::index_sequence<I...>) {
        return {{WheelSwitchMode(static_cast<Kind>(I))...}};
    }

    Kind kind_;
};

}  // namespace pivora
