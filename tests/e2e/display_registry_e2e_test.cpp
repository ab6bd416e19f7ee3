// The display model and the slot engine on a real X server: two monitors carved out of
// the one screen with `xrandr --setmonitor`, their slots, and a registered window that closes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "display/display_registry.h"
#include "display/monitor_info.h"
#include "engine/slot_manager.h"
#include "log/log.h"
#include "support/on_worker.h"
#include "worker/ax_thread.h"
#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

// The pinned tray host is a dock along the top edge of the screen.
constexpr double trayHeight = 24;

class DisplayRegistryE2ETest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        // For two monitors the output must belong to one of them. An earlier test of this
        // session may have split the screen already.
        ASSERT_EQ(std::system("{ xrandr --delmonitor left; xrandr --delmonitor right; } >/dev/null 2>&1; "
                              "xrandr --setmonitor left 960/254x1080/286+0+0 screen >/dev/null && "
                              "xrandr --setmonitor right 960/254x1080/286+960+0 none >/dev/null"),
                  0);
    }

    Log log_{stateFolder_ / "e2e.log", Log::defaultMaxFileBytes, Log::defaultRotatedFiles, redactor_, false};
    DisplayWarnings warnings_{log_};

    // The two monitors once openbox has worked out their work areas.
    std::vector<MonitorInfo> twoMonitors() {
        std::vector<MonitorInfo> monitors;
        const bool split = eventually([&] {
            monitors = MonitorInfo::connected(desktop_->displays(), warnings_);
            return monitors.size() == 2 && monitors[0].visibleFrame &&
                   monitors[0].visibleFrame->height == 1080 - trayHeight && monitors[0].visibleFrame->width == 960;
        });
        EXPECT_TRUE(split) << "the monitors did not split the screen";
        return monitors;
    }

    void configure(DisplayRegistry& registry, const std::vector<MonitorInfo>& monitors) {
        DisplayRegistry::Choices choices;
        choices.enabled = {monitors[0].id, monitors[1].id};
        choices.layoutFor = [first = monitors[0].id](const std::string& id) {
            return id == first ? LayoutPreset::threeColumns : LayoutPreset::grid2x2;
        };
        registry.configure(monitors, choices);
    }
};

TEST_F(DisplayRegistryE2ETest, TwoMonitorsWithStableIdentifiersAndTheirSlotFrames) {
    const auto monitors = twoMonitors();
    ASSERT_EQ(monitors.size(), 2u);
    const auto again = MonitorInfo::connected(desktop_->displays(), warnings_);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[0].id, monitors[0].id);
    EXPECT_EQ(again[1].id, monitors[1].id);
    EXPECT_NE(monitors[0].id, monitors[1].id);
    EXPECT_EQ(monitors[0].visibleFrame, (Rect{0, trayHeight, 960, 1080 - trayHeight}));
    EXPECT_EQ(monitors[1].visibleFrame, (Rect{960, trayHeight, 960, 1080 - trayHeight}));

    DisplayRegistry registry;
    configure(registry, monitors);
    const std::string left = monitors[0].id;
    const std::string right = monitors[1].id;
    const std::vector<SlotFrames::Item> expected{
        {{left, SlotID{0}}, {0, 24, 320, 1056}},     {{left, SlotID{1}}, {320, 24, 320, 1056}},
        {{left, SlotID{2}}, {640, 24, 320, 1056}},   {{right, SlotID{0}}, {960, 24, 480, 528}},
        {{right, SlotID{1}}, {1440, 24, 480, 528}},  {{right, SlotID{2}}, {960, 552, 480, 528}},
        {{right, SlotID{3}}, {1440, 552, 480, 528}},
    };
    const SlotFrames frames = registry.slotFrameMap();
    ASSERT_EQ(frames.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames.items[i].key, expected[i].key);
        EXPECT_EQ(frames.items[i].rect, expected[i].rect);
    }
}

TEST_F(DisplayRegistryE2ETest, ClosingARegisteredWindowRemovesItsEntry) {
    const auto monitors = twoMonitors();
    ASSERT_EQ(monitors.size(), 2u);
    DisplayRegistry registry;
    configure(registry, monitors);

    AXThread worker("PivoraPoC.AX", desktop_->scheduler());
    worker.start();
    auto manager = SlotManager::create({worker, *desktop_, registry, log_, redactor_, [](std::function<void()>) {}});
    const SlotKey slot{monitors[0].id, SlotID{1}};
    const Element window = open("notes 100 100 400 300 title Notes");
    runOnWorker(worker, [&] {
        manager->model().append(slot, std::make_shared<SlotEntry>(window, client_.pid(), "Notes", "Notes"));
    });

    command("close notes");
    EXPECT_TRUE(
        eventually([&] { return runOnWorker(worker, [&] { return manager->model().entries(slot).empty(); }); }));
    runOnWorker(worker, [&] { manager.reset(); });
}

}  // namespace
}  // namespace pivora
