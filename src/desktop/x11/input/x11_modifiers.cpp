// Hot-key modifier bits to X modifier masks.
#include "desktop/x11/input/x11_modifiers.h"

#include <xcb/xproto.h>

#include <algorithm>
#include <array>
#include <utility>

#include "desktop/hot_keys.h"

namespace pivora {
namespace {

// Translates hot-key modifiers to X masks and deals with the lock keys at both ends of a grab.
// lockVariants adds the lock bits to the masks to be grabbed, and shortcutModifiers takes them off
// an event's state again. Given the same numLockMask, and modifiers without lock bits, each
// variant comes back as the modifiers it was made from.
constexpr std::array<std::pair<std::uint32_t, std::uint16_t>, 4> modifierBits{{
    {HotKeyModifier::command, XCB_MOD_MASK_4},
    {HotKeyModifier::option, XCB_MOD_MASK_1},
    {HotKeyModifier::control, XCB_MOD_MASK_CONTROL},
    {HotKeyModifier::shift, XCB_MOD_MASK_SHIFT},
}};

constexpr std::uint16_t allModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_LOCK | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                                       XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;

}  // namespace

std::uint16_t xModifierMask(std::uint32_t hotKeyModifiers) {
    std::uint16_t mask = 0;
    for (const auto& [hotKeyBit, xBit] : modifierBits) {
        if ((hotKeyModifiers & hotKeyBit) != 0) mask |= xBit;
    }
    return mask;
}

std::vector<std::uint16_t> lockVariants(std::uint16_t modifiers, std::uint16_t numLockMask) {
    std::vector<std::uint16_t> variants;
    for (const std::uint16_t locks : {std::uint16_t{0}, std::uint16_t{XCB_MOD_MASK_LOCK}, numLockMask,
                                      std::uint16_t(XCB_MOD_MASK_LOCK | numLockMask)}) {
        const auto variant = std::uint16_t(modifiers | locks);
        // Shift (0x01) with Num Lock on 0x10 gives 0x01, 0x03, 0x11, 0x13. With numLockMask 0 the
        // last two repeat the first two and are dropped.
        if (std::find(variants.begin(), variants.end(), variant) == variants.end()) variants.push_back(variant);
    }
    return variants;
}

std::uint16_t shortcutModifiers(std::uint16_t state, std::uint16_t numLockMask) {
    return state & allModifiers & ~(XCB_MOD_MASK_LOCK | numLockMask);
}

}  // namespace pivora
