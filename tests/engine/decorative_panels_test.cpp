// The registry of our own click-through panels, which hit tests skip.
#include "engine/decorative_panels.h"

#include <gtest/gtest.h>

namespace pivora {
namespace {

TEST(DecorativePanels, StoresOnlyOrderedInPanelsThatIgnoreTheMouse) {
    DecorativePanels::registerPanel(false, 11);  // still takes clicks
    DecorativePanels::registerPanel(true, 0);    // not ordered in yet
    DecorativePanels::registerPanel(true, -5);
    DecorativePanels::registerPanel(true, 42);
    DecorativePanels::registerPanel(true, 42);
    const auto stored = DecorativePanels::stored();
    EXPECT_TRUE(stored.contains(42));
    EXPECT_FALSE(stored.contains(11));
    EXPECT_FALSE(stored.contains(0));
    EXPECT_FALSE(stored.contains(-5));
}

TEST(DecorativePanels, ReadersWorkOnACopy) {
    DecorativePanels::registerPanel(true, 77);
    auto copy = DecorativePanels::stored();
    copy.clear();
    EXPECT_TRUE(DecorativePanels::stored().contains(77));
}

}  // namespace
}  // namespace pivora
