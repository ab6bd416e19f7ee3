// The window managers' own move modifiers, and the start-up warning when the unregister key
// is one of them.
#include "input/window_manager_move_key.h"

#include <gtest/gtest.h>

namespace pivora {
namespace {

const DragRegisterKey alt(DragRegisterKey::option);

TEST(WindowManagerMoveKeyTest, ByTheManagersOwnName) {
    const struct {
        const char* name;
        std::optional<DragRegisterKey> moveKey;
    } cases[] = {
        {"Openbox", alt},
        {"Xfwm4", alt},
        {"openbox", alt},
        {"KWin", std::nullopt},
        {"GNOME Shell", std::nullopt},
        {"", std::nullopt},
        {"Openbox2", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(windowManagerMoveKey(c.name), c.moveKey);
    }
}

TEST(WindowManagerMoveKeyTest, WarnsOnlyWhenTheUnregisterKeyIsTheMoveModifierAlone) {
    EXPECT_EQ(unregisterKeyClash(alt, "Openbox"),
              "DRAG REGISTER: unregister key ⌥ is also Openbox's move modifier — a drag with it alone moves windows "
              "as well");
    const DragRegisterKey altShift(DragRegisterKey::option | DragRegisterKey::shift);
    EXPECT_EQ(unregisterKeyClash(altShift, "Openbox"), std::nullopt);
    EXPECT_EQ(unregisterKeyClash(std::nullopt, "Openbox"), std::nullopt);
    EXPECT_EQ(unregisterKeyClash(alt, "KWin"), std::nullopt);
    EXPECT_EQ(unregisterKeyClash(alt, std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace pivora
