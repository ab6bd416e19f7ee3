// The stock bindings of the window managers we know, found by the name each gives itself.
#include "desktop/x11/manager/x11_manager_facts.h"

#include <gtest/gtest.h>

namespace pivora {
namespace {

// Looks managers up by name through stockBindingsOf and expects the name back unchanged next to
// the bindings. Openbox is found in either letter case and IceWM with its version after a space,
// but "Openbox2" is not taken for Openbox. An unknown or empty name gives modifier 0 and no
// tiling.
TEST(X11ManagerFactsTest, StockBindingsByTheManagersOwnName) {
    namespace F = EventFlag;
    const struct {
        const char* name;
        EventFlags moveModifier;
        bool shiftTiles;
    } cases[] = {
        {"Openbox", F::option, false},
        {"openbox", F::option, false},
        {"Xfwm4", F::option, false},
        {"IceWM 3.3.1 (Linux 6.1.0/x86_64)", F::option, false},
        {"Mutter", F::command, true},
        {"GNOME Shell", F::command, true},
        {"KWin", F::command, true},
        {"Openbox2", 0, false},
        {"", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const WindowManagerFacts facts = stockBindingsOf(c.name);
        EXPECT_EQ(facts.name, c.name);
        EXPECT_EQ(facts.moveModifier, c.moveModifier);
        EXPECT_EQ(facts.shiftTiles, c.shiftTiles);
    }
}

}  // namespace
}  // namespace pivora
