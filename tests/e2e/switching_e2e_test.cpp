// Switching on a real X server under openbox: three windows of one client registered to
// the left slot of a leftRight layout, one window of a second client to the right slot.
// Raising without activation leaves _NET_ACTIVE_WINDOW alone; a switch in the slot the
// user works in activates the window it shows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "display/display_registry.h"
#include "display/monitor_info.h"
#include "engine/slot_manager.h"
#include "engine/switch_support.h"
#include "log/log.h"
#include "platform/ax_thread.h"
#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

class SwitchingE2ETest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        ASSERT_NE(rightClient_.pid(), 0) << "the second pivora_test_client did not start";
        log_ = std::make_unique<Log>(stateFolder_ / "switching.log", Log::defaultMaxFileBytes,
                                     Log::defaultRotatedFiles, redactor_, false);

        const std::vector<MonitorInfo> monitors = MonitorInfo::connected(desktop_->displays(), *log_);
        ASSERT_FALSE(monitors.empty());
        DisplayRegistry::Choices choices;
        for (const MonitorInfo& monitor : monitors) choices.enabled.insert(monitor.id);
        choices.layoutFor = [](const std::string&) { return LayoutPreset::leftRight; };
        registry_.configure(monitors, choices);
        left_ = {monitors.front().id, SlotID{0}};
        right_ = {monitors.front().id, SlotID{1}};
        frames_ = registry_.slotFrameMap();
        ASSERT_TRUE(frames_.has(left_) && frames_.has(right_));

        worker_ = std::make_unique<AXThread>("PivoraPoC.AX", desktop_->scheduler());
        worker_->start();
        manager_ = SlotManager::create({*worker_, *desktop_, registry_, *log_, redactor_, [](std::function<void()>) {}});

        for (const char* name : {"one", "two", "three"}) {
            leftWindows_.push_back(open(std::string(name) + " 40 60 400 300 title Left " + name));
        }
        const auto right = rightClient_.window("open four 1000 60 400 300 title Right four");
        ASSERT_TRUE(right);
        rightWindow_ = Element::forWindow(rightClient_.pid(), *right);

        // The registrations place every window on its slot; the last one is shown.
        onWorker([&] {
            for (const Element& window : leftWindows_) {
                manager_->registerWindow(window, window.pid, "Left app", left_, frames_, "e2e", {std::nullopt, "e2e"});
            }
            manager_->registerWindow(rightWindow_, rightWindow_.pid, "Right app", right_, frames_, "e2e",
                                     {std::nullopt, "e2e"});
        });
        ASSERT_EQ(frontAt(left_), leftWindows_.back().window);
    }

    void TearDown() override {
        if (worker_) onWorker([] {});
        manager_.reset();
        worker_.reset();
        log_.reset();
        X11DesktopTest::TearDown();
    }

    template <typename Work>
    auto onWorker(Work work) -> decltype(work()) {
        auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
        auto result = task->get_future();
        worker_->async([task] { (*task)(); });
        if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            std::fprintf(stderr, "the worker did not finish a block within 30 s\n");
            std::abort();
        }
        return result.get();
    }

    // The shell's block for a shortcut; the switch's number.
    std::int64_t switchLeft() {
        const auto frontPID = desktop_->processes().frontmostApplication();
        return onWorker([&] {
            manager_->cycle(left_, frames_, frontPID, true);
            manager_->settleUnknownCurrent();
            return manager_->generation();
        });
    }

    // The switch's "RESULT #" line once its verification has ended.
    std::string resultOf(std::int64_t gen) {
        const std::string prefix = "RESULT #" + std::to_string(gen) + ": ";
        std::string found;
        eventually([&] {
            log_->flush();
            std::ifstream file(log_->path());
            for (std::string line; std::getline(file, line);) {
                if (line.size() > 13 && line.compare(13, prefix.size(), prefix) == 0) found = line.substr(13);
            }
            return !found.empty();
        });
        return found;
    }

    // The client window in front at the slot's centre, by _NET_CLIENT_LIST_STACKING.
    std::optional<std::uint32_t> frontAt(const SlotKey& slot) {
        const auto window = frontWindowAt(windowServer_->onScreen(), frames_[slot].center());
        if (!window) return std::nullopt;
        return static_cast<std::uint32_t>(window->number);
    }

    void focus(const Element& window) {
        ASSERT_EQ(desktop_->accessibility().setAttribute(window, "AXFocused", true), AXError::success);
        ASSERT_TRUE(eventually([&] { return activeWindow() == window; }));
    }

    TestClientProcess rightClient_;
    std::unique_ptr<Log> log_;  // in the test's own folder, known from SetUp on
    DisplayRegistry registry_;
    SlotKey left_, right_;
    SlotFrames frames_;
    std::unique_ptr<AXThread> worker_;
    std::shared_ptr<SlotManager> manager_;
    std::vector<Element> leftWindows_;
    Element rightWindow_;
};

TEST_F(SwitchingE2ETest, WhileTheUserWorksOnTheRightTheLeftSlotCyclesWithoutTakingTheFocus) {
    focus(rightWindow_);

    for (const std::size_t shown : {0u, 1u, 2u}) {
        SCOPED_TRACE("showing left window " + std::to_string(shown + 1));
        const std::int64_t gen = switchLeft();
        const std::string result = resultOf(gen);
        EXPECT_EQ(result.rfind("RESULT #" + std::to_string(gen) + ": PASS_SAMPLED", 0), 0u) << result;
        EXPECT_NE(result.find("activation used=NO"), std::string::npos) << result;
        EXPECT_EQ(frontAt(left_), leftWindows_[shown].window);
        EXPECT_EQ(frontAt(right_), rightWindow_.window);
        EXPECT_EQ(activeWindow(), rightWindow_);
    }
}

TEST_F(SwitchingE2ETest, WhileTheUserWorksOnTheLeftTheNextLeftWindowBecomesActive) {
    focus(leftWindows_.back());

    for (const std::size_t shown : {0u, 1u}) {
        SCOPED_TRACE("showing left window " + std::to_string(shown + 1));
        const std::int64_t gen = switchLeft();
        const std::string result = resultOf(gen);
        EXPECT_EQ(result.rfind("RESULT #" + std::to_string(gen) + ": PASS_SAMPLED", 0), 0u) << result;
        EXPECT_EQ(activeWindow(), leftWindows_[shown]);
        EXPECT_EQ(frontAt(left_), leftWindows_[shown].window);
        EXPECT_EQ(frontAt(right_), rightWindow_.window);
    }
}

}  // namespace
}  // namespace pivora
