// The register key a user who chose none gets under each window manager, and the start-up
// warnings when a drag key meets the manager's own bindings.
#include "input/window_manager_move_key.h"

#include <gtest/gtest.h>

namespace pivora {
namespace {

using K = DragRegisterKey;
WindowManagerFacts manager(const char* name, EventFlags moveModifier, bool shiftTiles) {
    WindowManagerFacts facts;
    facts.name = name;
    facts.moveModifier = moveModifier;
    facts.shiftTiles = shiftTiles;
    return facts;
}

const WindowManagerFacts openbox = manager("Openbox", EventFlag::option, false);
const WindowManagerFacts kwin = manager("KWin", EventFlag::command, true);
const WindowManagerFacts mutter = manager("Mutter", EventFlag::command, true);
const WindowManagerFacts unknown = manager("Fancy", 0, false);

TEST(WindowManagerMoveKeyTest, TheDefaultRegisterKeyIsTheManagersMoveModifier) {
    EXPECT_EQ(defaultDragKey(openbox), K(K::option));
    EXPECT_EQ(defaultDragKey(mutter), K(K::command));
    EXPECT_EQ(defaultDragKey(unknown), K(K::option));
    EXPECT_EQ(defaultDragKey(std::nullopt), K(K::option));
}

TEST(WindowManagerMoveKeyTest, AKeyThatMeetsTheManagersBindingsIsNamed) {
    using Lines = std::vector<std::string>;
    const K alt(K::option);
    const K superShift(K::command | K::shift);
    EXPECT_EQ(dragKeyClashes(superShift, alt, openbox),
              Lines{"DRAG REGISTER: unregister key ⌥ is also Openbox's move modifier — a drag with it alone moves "
                    "windows as well"});
    EXPECT_EQ(dragKeyClashes(superShift, K(K::option | K::shift), openbox), Lines{});
    EXPECT_EQ(dragKeyClashes(superShift, std::nullopt, kwin),
              Lines{"DRAG REGISTER: register key ⇧⌘ holds Shift, with which KWin tiles or snaps a dragged window "
                    "instead — its move modifier is ⌘"});
    EXPECT_EQ(dragKeyClashes(K(K::command), std::nullopt, mutter), Lines{});
    EXPECT_EQ(dragKeyClashes(superShift, alt, unknown), Lines{});
    EXPECT_EQ(dragKeyClashes(superShift, alt, std::nullopt), Lines{});
}

}  // namespace
}  // namespace pivora
