// The slot outlines as pixels on the screen, at every drag of a session, with the real
// program: between drags their window stays mapped and is cut to nothing, and a compositor
// that went on drawing it through that cut would show them at the first drag only (Mutter
// did). Runs under openbox with its pinned bindings, where nothing composites and the
// outlines are cut to their strokes, and under compositing managers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ostrel_fixture.h"
#include "pointer_driver.h"
#include "screen_pixels.h"

namespace pivora {
namespace {

// Less than an outline's stroke moves a colour channel of the desktop beneath: 60 and more.
constexpr int changeOfAStroke = 32;

class OstrelOutlinesOnScreenE2ETest : public OstrelE2ETest {
protected:
    void SetUp() override {
        OstrelE2ETest::SetUp();
        ASSERT_TRUE(pointer.connected());
        ASSERT_TRUE(screen.connected());
        const std::vector<DisplayFacts> displays = desktop_->displays().connectedDisplays();
        ASSERT_FALSE(displays.empty());
        workArea = displays.front().workArea;
    }

    // How a drag moves a window under the running manager with the program's register key
    // held: the keys and the point pressed, from the window's top left corner. The pinned
    // rc.xml of openbox binds Super+Shift to a title-bar drag, which the program is told to
    // take; the other managers move a window by its title bar with the program's default
    // chord held. Nothing for a manager of unknown bindings.
    struct Grip {
        std::vector<xcb_keycode_t> keys;
        Point at;
    };
    std::optional<Grip> grip() {
        std::optional<WindowManagerFacts> manager;
        eventually([&] {
            manager = desktop_->windowList().windowManager();
            return manager && manager->moveModifier != 0;
        });
        if (!manager || manager->moveModifier == 0) return std::nullopt;
        if (manager->name == "Openbox") {
            presetDefaults({{"dragKey", "commandShift"}});
            return Grip{{PointerDriver::superKey, PointerDriver::shiftKey}, {200, 10}};
        }
        return Grip{{PointerDriver::controlKey, PointerDriver::superKey}, {200, 10}};
    }

    // A strip across the right slot's last 40 pixels, which its outline crosses, at half its
    // height: no window of the test comes near it.
    Rect probe() const {
        const double right = workArea.maxX();
        return {right - 40, std::floor(workArea.y + workArea.height / 2), 36, 20};
    }

    PointerDriver pointer;
    ScreenPixels screen;
    Rect workArea;
};

// Three drags of fresh windows, each dropped in the left slot; each
// shows the outlines over the right slot while the button is held, and the screen there is
// as it was once the drag is over.
TEST_F(OstrelOutlinesOnScreenE2ETest, EveryDragShowsTheOutlinesOnTheScreen) {
    const std::optional<Grip> held = grip();
    ASSERT_TRUE(held) << "not a manager whose move key is known";
    const Child ostrel = launch();
    const Rect strip = probe();
    const std::vector<std::uint32_t> desktop = screen.settled(strip);
    ASSERT_FALSE(desktop.empty()) << "no still image of the root window";
    const std::size_t strokeRows = std::size_t(strip.height);

    for (int drag = 1; drag <= 3; ++drag) {
        SCOPED_TRACE("drag " + std::to_string(drag));
        // Mutter takes a title-bar drag only once it has drawn the window.
        const Rect top{310, 304, 380, 16};
        const std::vector<std::uint32_t> bare = screen.settled(top);
        const Element window = openActive("w" + std::to_string(drag) + " 300 300 400 300 title Window");
        const std::optional<Rect> frame = frameOf(window);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(screen.shown(top, bare)) << "the window does not show";
        pointer.moveTo(int(frame->x + held->at.x), int(frame->y + held->at.y));
        std::size_t changed = 0;
        pointer.dragBy(-100, 50, held->keys, [&] {
            EXPECT_TRUE(eventually([&] {
                changed = pixelsChanged(desktop, screen.read(strip), changeOfAStroke);
                return changed >= strokeRows;
            })) << "no outline on the screen: "
                << changed << " pixels of " << desktop.size() << " changed";
        });
        ASSERT_TRUE(eventuallyLogged("REGISTER Left [" + std::to_string(drag) + "] via drag+"));
        EXPECT_TRUE(eventually([&] { return pixelsChanged(desktop, screen.read(strip), roundingStep) == 0; }))
            << "the outlines stay on the screen after the drag";
    }
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora
