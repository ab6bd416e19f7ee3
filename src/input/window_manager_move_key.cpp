// The clash warnings of the drag keys, from the manager's record.
#include "input/window_manager_move_key.h"

namespace pivora {
namespace {

// Keeps only the flags that match a drag key part, so other bits in a manager's move modifier
// don't affect the comparison in movesWindowsWith.
std::optional<DragRegisterKey> keyOf(EventFlags flags) {
    int mask = 0;
    for (const DragRegisterKey::Part& part : DragRegisterKey::parts()) {
        if ((flags & part.flag) != 0) mask |= part.bit;
    }
    // No matching part gives no key at all, which lets dragKeyClashes leave out the move modifier
    // from its Shift line.
    if (mask == 0) return std::nullopt;
    return DragRegisterKey(mask);
}

std::string symbolsOf(DragRegisterKey key) {
    std::string symbols;
    for (const DragRegisterKey::Part& part : key.used()) symbols += part.symbol;
    return symbols;
}

std::string namesOf(DragRegisterKey key) {
    std::string names;
    // The plus sign goes before every name but the first: parts named A and B give "A+B".
    for (const DragRegisterKey::Part& part : key.used()) names += (names.empty() ? "" : "+") + std::string(part.name);
    return names;
}

}  // namespace

bool movesWindowsWith(const std::optional<WindowManagerFacts>& manager, std::optional<DragRegisterKey> key) {
    // Compares whole keys, not overlap: a move modifier of parts A and B doesn't match a key of A
    // alone. A missing manager or key gives false before either is dereferenced.
    return manager && key && key->mask() != 0 && keyOf(manager->moveModifier) == key;
}

std::vector<std::string> dragKeyClashes(DragRegisterKey registerKey, std::optional<DragRegisterKey> unregisterKey,
                                        const std::optional<WindowManagerFacts>& manager) {
    std::vector<std::string> lines;
    if (!manager) return lines;
    const std::optional<DragRegisterKey> moveKey = keyOf(manager->moveModifier);
    if (movesWindowsWith(manager, registerKey)) {
        lines.push_back("DRAG REGISTER: register key " + symbolsOf(registerKey) + " is also " + manager->name +
                        "'s move modifier — every move with it registers the window into the slot where it is "
                        "let go");
    }
    if (movesWindowsWith(manager, unregisterKey)) {
        // Dereferencing unregisterKey relies on movesWindowsWith being false for an empty key.
        lines.push_back("DRAG REGISTER: unregister key " + symbolsOf(*unregisterKey) + " is also " + manager->name +
                        "'s move modifier — a drag with it alone moves windows as well");
    }
    // A bit test, so Shift held together with other parts counts too. It runs independently of the
    // checks above, so one register key can produce both lines.
    if (manager->shiftTiles && (registerKey.mask() & DragRegisterKey::shift) != 0) {
        lines.push_back("DRAG REGISTER: register key " + symbolsOf(registerKey) + " holds Shift, with which " +
                        manager->name + " tiles or snaps a dragged window instead" +
                        (moveKey ? " — its move modifier is " + symbolsOf(*moveKey) : std::string()));
    }
    return lines;
}

std::optional<std::string> registerKeyMovesNote(DragRegisterKey registerKey,
                                                const std::optional<WindowManagerFacts>& manager) {
    // This also returns when there is no manager, so manager->name below has a value to read.
    if (!movesWindowsWith(manager, registerKey)) return std::nullopt;
    const std::string key = namesOf(registerKey);
    return "ドラッグ登録キーの " + key + " は " + manager->name + " がウインドウを動かすキーでもあります。" + key +
           " を押したままウインドウを動かすと、そのたびに離した枠へ登録されます。";
}

}  // namespace pivora
