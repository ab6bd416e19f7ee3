// The start-up warnings and the settings window's note when a drag key meets the manager's
// own bindings.
#include "input/window_manager_move_key.h"

#include <gtest/gtest.h>

namespace pivora {
namespace {

using K = DragRegisterKey;
// Sets just the name and the two bindings the clash checks are tried against; any other field
// keeps its default.
WindowManagerFacts manager(const char* name, EventFlags moveModifier, bool shiftTiles) {
    WindowManagerFacts facts;
    facts.name = name;
    facts.moveModifier = moveModifier;
    facts.shiftTiles = shiftTiles;
    return facts;
}

const WindowManagerFacts openbox = manager("Openbox", EventFlag::option, false);
// Same move modifier as Mutter, and Shift tiles in both. Openbox differs in both respects, which
// lets the Shift warning be told apart from the move-modifier one.
const WindowManagerFacts kwin = manager("KWin", EventFlag::command, true);
const WindowManagerFacts mutter = manager("Mutter", EventFlag::command, true);
// A move modifier of 0 means the bindings are not known. No key may clash with it, even when the
// same key registers and unregisters.
const WindowManagerFacts unknown = manager("Fancy", 0, false);

// Each drag key against the manager's bindings: the start-up lines, and the settings
// window's note for a register key that is the move modifier.
TEST(WindowManagerMoveKeyTest, AKeyThatMeetsTheManagersBindingsIsNamed) {
    using Lines = std::vector<std::string>;
    // Equal to Openbox's move modifier. The match must be exact: option with Shift holds the same
    // key but expects no line.
    const K alt(K::option);
    // Holds KWin's move modifier plus Shift, so it is no plain move key there but meets the tiling
    // binding. Against Openbox it draws no line of its own.
    const K superShift(K::command | K::shift);
    const K ctrlSuper(K::control | K::command);
    const struct {
        const char* name;
        K registerKey;
        std::optional<K> unregisterKey;
        std::optional<WindowManagerFacts> manager;
        Lines lines;
        bool noted;
    } cases[] = {
        {"the default chord", ctrlSuper, std::nullopt, openbox, {}, false},
        {"a register key that is the move modifier",
         alt,
         std::nullopt,
         openbox,
         {"DRAG REGISTER: register key ⌥ is also Openbox's move modifier — every move with it registers the window "
          "into the slot where it is let go"},
         true},
        {"the same key held with more", K(K::option | K::shift), std::nullopt, openbox, {}, false},
        {"Super, the move modifier of Mutter",
         K(K::command),
         std::nullopt,
         mutter,
         {"DRAG REGISTER: register key ⌘ is also Mutter's move modifier — every move with it registers the window "
          "into the slot where it is let go"},
         true},
        {"an unregister key that is the move modifier",
         superShift,
         alt,
         openbox,
         {"DRAG REGISTER: unregister key ⌥ is also Openbox's move modifier — a drag with it alone moves windows as "
          "well"},
         false},
        {"a register key with Shift where Shift tiles",
         superShift,
         std::nullopt,
         kwin,
         {"DRAG REGISTER: register key ⇧⌘ holds Shift, with which KWin tiles or snaps a dragged window instead — its "
          "move modifier is ⌘"},
         false},
        {"a manager of unknown bindings", alt, alt, unknown, {}, false},
        {"no manager", alt, alt, std::nullopt, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole list is compared, so a missing, extra or reworded line fails.
        EXPECT_EQ(dragKeyClashes(c.registerKey, c.unregisterKey, c.manager), c.lines);
        // The note is narrower than the lines: a clash of the unregister key or of Shift gives a
        // start-up line but no note.
        EXPECT_EQ(registerKeyMovesNote(c.registerKey, c.manager).has_value(), c.noted);
    }
    // The table checks only whether a note exists; its full text is pinned here once. It spells
    // the key as "Alt", where the start-up lines use the ⌥ symbol.
    EXPECT_EQ(registerKeyMovesNote(alt, openbox),
              "ドラッグ登録キーの Alt は Openbox がウインドウを動かすキーでもあります。Alt "
              "を押したままウインドウを動かすと、そのたびに離した枠へ登録されます。");
}

}  // namespace
}  // namespace pivora
