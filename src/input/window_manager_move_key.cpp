// The default register key and the clash warnings, from the manager's record.
#include "input/window_manager_move_key.h"

namespace pivora {
namespace {

std::optional<DragRegisterKey> keyOf(EventFlags flags) {
    int mask = 0;
    for (const DragRegisterKey::Part& part : DragRegisterKey::parts()) {
        if ((flags & part.flag) != 0) mask |= part.bit;
    }
    if (mask == 0) return std::nullopt;
    return DragRegisterKey(mask);
}

std::string symbolsOf(DragRegisterKey key) {
    std::string symbols;
    for (const DragRegisterKey::Part& part : key.used()) symbols += part.symbol;
    return symbols;
}

}  // namespace

DragRegisterKey defaultDragKey(const std::optional<WindowManagerFacts>& manager) {
    const std::optional<DragRegisterKey> moveKey = manager ? keyOf(manager->moveModifier) : std::nullopt;
    return moveKey.value_or(DragRegisterKey(DragRegisterKey::option));
}

std::vector<std::string> dragKeyClashes(DragRegisterKey registerKey, std::optional<DragRegisterKey> unregisterKey,
                                        const std::optional<WindowManagerFacts>& manager) {
    std::vector<std::string> lines;
    if (!manager) return lines;
    const std::optional<DragRegisterKey> moveKey = keyOf(manager->moveModifier);
    if (unregisterKey && moveKey == unregisterKey) {
        lines.push_back("DRAG REGISTER: unregister key " + symbolsOf(*unregisterKey) + " is also " + manager->name +
                        "'s move modifier — a drag with it alone moves windows as well");
    }
    if (manager->shiftTiles && (registerKey.mask() & DragRegisterKey::shift) != 0) {
        lines.push_back("DRAG REGISTER: register key " + symbolsOf(registerKey) + " holds Shift, with which " +
                        manager->name + " tiles or snaps a dragged window instead" +
                        (moveKey ? " — its move modifier is " + symbolsOf(*moveKey) : std::string()));
    }
    return lines;
}

}  // namespace pivora
