// The move modifiers of the window managers we know, and the warning when the unregister key
// is one of them.
#include "input/window_manager_move_key.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace pivora {
namespace {

struct ManagerMoveKey {
    std::string_view name;  // lower case
    int mask;
};

// Both bind Alt with a left drag anywhere in a window to a move by default.
constexpr std::array<ManagerMoveKey, 2> known{{
    {"openbox", DragRegisterKey::option},
    {"xfwm4", DragRegisterKey::option},
}};

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace

std::optional<DragRegisterKey> windowManagerMoveKey(std::string_view managerName) {
    for (const ManagerMoveKey& manager : known) {
        if (sameIgnoringCase(manager.name, managerName)) return DragRegisterKey(manager.mask);
    }
    return std::nullopt;
}

std::optional<std::string> unregisterKeyClash(std::optional<DragRegisterKey> unregisterKey,
                                              const std::optional<std::string>& managerName) {
    if (!unregisterKey || !managerName || windowManagerMoveKey(*managerName) != unregisterKey) return std::nullopt;
    std::string symbols;
    for (const DragRegisterKey::Part& part : unregisterKey->used()) symbols += part.symbol;
    return "DRAG REGISTER: unregister key " + symbols + " is also " + *managerName +
           "'s move modifier — a drag with it alone moves windows as well";
}

}  // namespace pivora
