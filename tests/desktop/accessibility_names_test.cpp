// The words of the accessibility layer's names: the logs print them, so each stays as it is.
#include "desktop/accessibility_names.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string_view>
#include <utility>

namespace pivora {
namespace {

TEST(AccessibilityNames, EachAttributeAndActionHasItsOwnWord) {
    // In the order they are declared, so that the table holds every one of them.
    const std::pair<Attribute, std::string_view> attributes[] = {
        {Attribute::role, "AXRole"},
        {Attribute::subrole, "AXSubrole"},
        {Attribute::title, "AXTitle"},
        {Attribute::identifier, "AXIdentifier"},
        {Attribute::windowClass, "AXWindowClass"},
        {Attribute::windowInstance, "AXWindowInstance"},
        {Attribute::position, "AXPosition"},
        {Attribute::size, "AXSize"},
        {Attribute::sizeStep, "AXSizeStep"},
        {Attribute::minimized, "AXMinimized"},
        {Attribute::fullScreen, "AXFullScreen"},
        {Attribute::main, "AXMain"},
        {Attribute::focused, "AXFocused"},
        {Attribute::window, "AXWindow"},
        {Attribute::windows, "AXWindows"},
        {Attribute::focusedWindow, "AXFocusedWindow"},
        {Attribute::mainWindow, "AXMainWindow"},
        {Attribute::frontmost, "AXFrontmost"},
        {Attribute::focusedApplication, "AXFocusedApplication"},
        {Attribute::focusedUIElement, "AXFocusedUIElement"},
    };
    for (std::size_t i = 0; i < std::size(attributes); ++i) {
        const auto [attribute, word] = attributes[i];
        SCOPED_TRACE(word);
        EXPECT_EQ(static_cast<std::size_t>(attribute), i);
        EXPECT_EQ(nameOf(attribute), word);
    }
    // Past the last one declared there is no attribute, and so no word.
    EXPECT_EQ(nameOf(static_cast<Attribute>(std::size(attributes))), "");

    EXPECT_EQ(nameOf(Action::raise), "AXRaise");
    EXPECT_EQ(nameOf(static_cast<Action>(1)), "");
}

}  // namespace
}  // namespace pivora
