// Drag to register with the program's default keys under each window manager's stock
// bindings: the register key is the manager's own move key, held while the window is dragged
// by a point inside it, and the window lands in the slot under the release, not tiled or
// snapped by the manager. Under openbox the session's pinned configuration gives way to the
// stock one.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "openbox_process.h"
#include "ostrel_fixture.h"
#include "pointer_driver.h"

namespace pivora {
namespace {

constexpr xcb_keycode_t superKey = 133;  // Super_L: Command

// The running manager as `wmctrl -m` names it.
std::string runningManagerName() {
    std::unique_ptr<FILE, int (*)(FILE*)> output(::popen("wmctrl -m 2>/dev/null", "r"), ::pclose);
    char line[256];
    while (output && std::fgets(line, sizeof line, output.get())) {
        const std::string text(line);
        if (text.rfind("Name: ", 0) == 0) return text.substr(6, text.find_last_not_of('\n') - 5);
    }
    return "";
}

class OstrelDefaultDragKeyE2ETest : public OstrelE2ETest {
protected:
    void SetUp() override {
        if (runningManagerName() == "Openbox") {
            const char* display = std::getenv("DISPLAY");
            ASSERT_NE(display, nullptr);
            ASSERT_TRUE(stockOpenbox_.start(display, stateFolder_, true, "/etc/xdg/openbox/rc.xml"))
                << "openbox with its stock configuration did not start";
        }
        OstrelE2ETest::SetUp();
        ASSERT_TRUE(pointer.connected());
        const std::vector<DisplayFacts> displays = desktop_->displays().connectedDisplays();
        ASSERT_FALSE(displays.empty());
        workArea = displays.front().workArea;
    }

    Rect leftSlot() const { return {workArea.x, workArea.y, std::floor(workArea.width / 2), workArea.height}; }

    OpenboxProcess stockOpenbox_;
    PointerDriver pointer;
    Rect workArea;
};

TEST_F(OstrelDefaultDragKeyE2ETest, TheManagersMoveKeyRegistersAWindowDraggedByItsInside) {
    const Child ostrel = launch();
    const std::optional<WindowManagerFacts> manager = desktop_->windowList().windowManager();
    ASSERT_TRUE(manager && manager->moveModifier != 0) << "not a manager whose move key is known";
    const bool super = manager->moveModifier == EventFlag::command;
    const std::string key = super ? "commandOnly" : "option";
    ASSERT_TRUE(eventuallyLogged("EVENT TAP: STARTED "));
    const std::string started = startingWith(messages(), "EVENT TAP: STARTED ").front();
    EXPECT_NE(started.find(" drag register=" + key + " unregister=none"), std::string::npos) << started;

    const Element draft = openActive("draft 700 300 400 300 title Draft");
    const Rect frame = *frameOf(draft);
    pointer.moveTo(int(frame.x + frame.width / 2), int(frame.y + frame.height / 2));
    pointer.dragBy(-500, 100, {super ? superKey : PointerDriver::altKey});
    ASSERT_TRUE(eventuallyLogged("REGISTER Left [1] via drag+" + key + ": ")) << readFile(logFile());
    EXPECT_TRUE(eventually([&] { return frameOf(draft) == leftSlot(); })) << "lies on the left slot";
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora
