// Registering the focused window through the slot engine on the virtual desktop: the
// window lands on its slot's frame as the window manager reports it, and a dialog is refused.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "display/display_registry.h"
#include "display/monitor_info.h"
#include "engine/slot_manager.h"
#include "log/log.h"
#include "platform/ax_thread.h"
#include "platform/rect.h"
#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

class SlotRegistrationTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (HasFatalFailure()) return;
        log_ = std::make_unique<Log>(stateFolder_ / "Ostrel.log", Log::defaultMaxFileBytes, Log::defaultRotatedFiles,
                                     redactor_, false);
        const std::vector<MonitorInfo> monitors = MonitorInfo::connected(desktop_->displays(), *log_);
        DisplayRegistry::Choices choices;
        for (const MonitorInfo& monitor : monitors) choices.enabled.insert(monitor.id);
        choices.layoutFor = [](const std::string&) { return LayoutPreset::leftRight; };
        registry_.configure(monitors, choices);
        frames_ = registry_.slotFrameMap();
        ASSERT_FALSE(frames_.items.empty()) << "the virtual display has no slot frames";
        left_ = frames_.items.front().key;

        worker_ = std::make_unique<AXThread>("PivoraPoC.AX", desktop_->scheduler());
        worker_->start();
        // No main thread here: snapshots are taken where they are published.
        manager_ = SlotManager::create(
            {*worker_, *desktop_, registry_, *log_, redactor_, [](std::function<void()> block) { block(); }});
        manager_->onSnapshot = [this](const SlotSnapshot& snapshot) {
            std::lock_guard lock(mutex_);
            snapshots_.push_back(snapshot);
        };
    }

    void TearDown() override {
        if (worker_) onWorker([] {});
        manager_.reset();
        worker_.reset();
        log_.reset();
        X11DesktopTest::TearDown();
    }

    // Runs `work` on the worker and waits for it; the manager lives there.
    void onWorker(std::function<void()> work) {
        auto task = std::make_shared<std::packaged_task<void()>>(std::move(work));
        auto done = task->get_future();
        worker_->async([task] { (*task)(); });
        ASSERT_EQ(done.wait_for(effectDeadline), std::future_status::ready);
    }

    // Registers what the register shortcut would: the focused window of the frontmost
    // application, once the window manager has focused `window`.
    void registerFocusedWindow(const Element& window) {
        ASSERT_TRUE(eventually([&] { return activeWindow() == window; })) << "the new window never got focus";
        const std::optional<std::int32_t> frontmost = desktop_->processes().frontmostApplication();
        ASSERT_EQ(frontmost, client_.pid());
        const auto application = desktop_->processes().application(*frontmost);
        ASSERT_TRUE(application);
        appName_ = application->localizedName;
        onWorker([&] { manager_->registerFocusedWindow(*frontmost, appName_, left_, frames_); });
    }

    // The log's messages so far, without their time stamps.
    std::vector<std::string> logLines() {
        log_->flush();
        std::ifstream file(log_->path());
        std::vector<std::string> lines;
        std::string line;
        std::getline(file, line);  // the header
        while (std::getline(file, line)) lines.push_back(line.substr(13));
        return lines;
    }

    bool logged(const std::string& message) {
        const auto lines = logLines();
        return std::find(lines.begin(), lines.end(), message) != lines.end();
    }

    std::vector<SlotSnapshot> snapshots() {
        std::lock_guard lock(mutex_);
        return snapshots_;
    }

    std::unique_ptr<Log> log_;
    DisplayRegistry registry_;
    SlotFrames frames_;
    SlotKey left_;
    std::unique_ptr<AXThread> worker_;
    std::shared_ptr<SlotManager> manager_;
    std::string appName_;
    std::mutex mutex_;
    std::vector<SlotSnapshot> snapshots_;
};

TEST_F(SlotRegistrationTest, TheFocusedWindowIsRegisteredIntoTheLeftSlotAndCoversIt) {
    open("first 300 200 400 300");
    const Element focused = open("second 500 300 400 300");

    registerFocusedWindow(focused);

    const Rect slot = frames_[left_];
    std::optional<Rect> frame;
    EXPECT_TRUE(eventually([&] {
        frame = ax_->frame(focused);
        return frame && approxEqual(*frame, slot, 3);
    })) << "outer frame " << (frame ? shortText(*frame) : "unreadable") << ", slot " << shortText(slot);

    const auto published = snapshots();
    ASSERT_FALSE(published.empty());
    ASSERT_EQ(published.back().slots.at(left_).size(), 1u);
    EXPECT_TRUE(published.back().slots.at(left_)[0].isCurrent);
    // The desktop names the window, so the proof needs no frame comparison.
    EXPECT_TRUE(logged("IDENTITY: " + appName_ + " pid=" + std::to_string(client_.pid()) + " CG#" +
                       std::to_string(focused.window) + " proven (window number)"));
    // The recheck 80 ms later runs on the real clock; by then the frame is settled.
    EXPECT_TRUE(eventually([&] {
        const auto lines = logLines();
        return std::any_of(lines.begin(), lines.end(),
                           [](const std::string& line) { return line.rfind("PLACEMENT ", 0) == 0; });
    }));
    for (const std::string& line : logLines()) {
        if (line.rfind("PLACEMENT ", 0) == 0) {
            EXPECT_NE(line.find(": OK "), std::string::npos) << line;
        }
    }
}

TEST_F(SlotRegistrationTest, AFocusedDialogIsRefusedWithItsReason) {
    open("main 300 200 400 300");
    const Element dialog = open("dialog 500 300 300 200 dialog");
    const std::optional<Rect> before = ax_->frame(dialog);
    ASSERT_TRUE(before);

    registerFocusedWindow(dialog);

    EXPECT_TRUE(logged("REGISTER " + registry_.name(left_) + ": rejected " + appName_ +
                       " window — subrole=AXDialog (panel/sheet/dialog excluded)"));
    EXPECT_TRUE(snapshots().empty()) << "nothing was registered, so nothing is published";
    EXPECT_EQ(ax_->frame(dialog), before) << "a refused window is not moved";
}

}  // namespace
}  // namespace pivora
