// Our windows' stacking as the window manager carries it out: keep-above set and cleared,
// and a window ordered below another one.
#include <algorithm>
#include <optional>

#include "support/test_client.h"
#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

class OwnWindowsTest : public X11DesktopTest {
protected:
    std::optional<std::int64_t> layerOf(const Element& window) const {
        const auto all = desktop_->windowList().copyWindowInfo(WindowListOption::all);
        if (!all) return std::nullopt;
        const auto entry = std::find_if(all->begin(), all->end(), [&](const WindowInfo& info) {
            return info.number == std::int64_t(window.window);
        });
        return entry == all->end() ? std::nullopt : entry->layer;
    }

    OwnWindows& ownWindows() { return desktop_->ownWindows(); }
};

TEST_F(OwnWindowsTest, KeepAboveIsSetAndClearedThroughTheWindowManager) {
    const Element window = open("kept 100 120 400 300");
    ASSERT_TRUE(eventually([&] { return layerOf(window) == WindowLayer::normal; }));

    ASSERT_TRUE(ownWindows().setKeepAbove(std::uint32_t(window.window), true));
    EXPECT_TRUE(eventually([&] { return layerOf(window) == WindowLayer::above; }));

    ASSERT_TRUE(ownWindows().setKeepAbove(std::uint32_t(window.window), false));
    EXPECT_TRUE(eventually([&] { return layerOf(window) == WindowLayer::normal; }));
}

TEST_F(OwnWindowsTest, AWindowOrderedBelowAnotherGoesBehindIt) {
    const Element foreign = open("foreign 100 120 400 300");
    const Element ours = open("ours 200 150 400 300");
    ASSERT_TRUE(eventually([&] {
        return clientWindowNumbers() == std::vector<std::int64_t>{ours.window, foreign.window};
    }));

    ASSERT_TRUE(ownWindows().orderBelow(std::uint32_t(ours.window), std::uint32_t(foreign.window)));
    EXPECT_TRUE(eventually([&] {
        return clientWindowNumbers() == std::vector<std::int64_t>{foreign.window, ours.window};
    }));
}

}  // namespace
}  // namespace pivora
