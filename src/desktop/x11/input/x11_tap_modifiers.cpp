// Event flags from X modifier state, and the wheel grabs' modifier sets.
#include "desktop/x11/input/x11_tap_modifiers.h"

#include <xcb/xproto.h>

#include <array>
#include <set>
#include <utility>

#include "desktop/x11/input/x11_modifiers.h"

namespace pivora {
namespace {

// Pairs four event flags with X modifier masks and reads the pairs both ways. eventFlagsOf goes
// from a state to flags, and wheelGrabModifiers from flags to the exact sets to grab. A mask of 0
// means no key sets that modifier, and both skip it.
std::array<std::pair<EventFlags, std::uint16_t>, 4> modifierTable(const TapModifierBits& bits) {
    return {{{EventFlag::shift, XCB_MOD_MASK_SHIFT},
             {EventFlag::control, XCB_MOD_MASK_CONTROL},
             {EventFlag::option, bits.alt},
             {EventFlag::command, bits.super}}};
}

}  // namespace

EventFlags eventFlagsOf(std::uint16_t state, const TapModifierBits& bits) {
    EventFlags flags = 0;
    for (const auto& [flag, mask] : modifierTable(bits)) {
        if (mask != 0 && (state & mask) != 0) flags |= flag;
    }
    return flags;
}

std::vector<std::uint16_t> wheelGrabModifiers(EventFlags swallowed, const TapModifierBits& bits) {
    const auto table = modifierTable(bits);
    std::set<std::uint16_t> sets;
    for (const auto& [trigger, triggerMask] : table) {
        if ((swallowed & trigger) == 0 || triggerMask == 0) continue;
        std::vector<std::uint16_t> others;
        for (const auto& [flag, mask] : table) {
            // A modifier that shares the trigger's bit cannot be switched apart from it.
            if (flag != trigger && mask != 0 && mask != triggerMask) others.push_back(mask);
        }
        // Each bit of subset switches one of the others: three others give 8 subsets, and four
        // lock variants of each make up to 32 sets for one trigger.
        for (unsigned subset = 0; subset < (1u << others.size()); ++subset) {
            std::uint16_t modifiers = triggerMask;
            for (std::size_t i = 0; i < others.size(); ++i) {
                if ((subset & (1u << i)) != 0) modifiers |= others[i];
            }
            for (const std::uint16_t variant : lockVariants(modifiers, bits.numLock)) sets.insert(variant);
        }
    }
    return {sets.begin(), sets.end()};
}

}  // namespace pivora
