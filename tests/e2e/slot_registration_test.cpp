// Registering the focused window through the slot engine on the virtual desktop: the
// window, a terminal too, lands on its slot's frame as the window manager reports it, and a
// dialog is refused.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/slot_manager.h"
#include "support/log_lines.h"
#include "support/slot_engine_rig.h"
#include "terminal_window.h"
#include "worker/rect.h"
#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

class SlotRegistrationTest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        if (HasFatalFailure()) return;
        // No main thread here: snapshots are taken where they are published.
        rig_ = std::make_unique<SlotEngineRig>(*desktop_, redactor_, stateFolder_ / "Ostrel.log",
                                               [](std::function<void()> block) { block(); });
        ASSERT_FALSE(rig_->frames.items.empty()) << "the virtual display has no slot frames";
        rig_->manager->model().onSnapshot = [this](const SlotSnapshot& snapshot) {
            std::lock_guard lock(mutex_);
            snapshots_.push_back(snapshot);
        };
    }

    void TearDown() override {
        rig_.reset();
        X11DesktopTest::TearDown();
    }

    // Registers what the register shortcut would: the focused window of the frontmost
    // application, once the window manager has focused `window`.
    void registerFocusedWindow(const Element& window) {
        ASSERT_TRUE(eventually([&] { return activeWindow() == window; })) << "the new window never got focus";
        const std::optional<std::int32_t> frontmost = desktop_->processes().frontmostApplication();
        ASSERT_EQ(frontmost, window.pid);
        const auto application = desktop_->processes().application(*frontmost);
        ASSERT_TRUE(application);
        appName_ = application->localizedName;
        rig_->onWorker(
            [&] { rig_->manager->registrar().registerFocusedWindow(*frontmost, appName_, rig_->left, rig_->frames); });
    }

    // The log's messages so far, without their time stamps.
    std::vector<std::string> logLines() {
        rig_->log->flush();
        return messagesInFile(rig_->log->path());
    }

    bool logged(const std::string& message) {
        const auto lines = logLines();
        return std::find(lines.begin(), lines.end(), message) != lines.end();
    }

    std::vector<SlotSnapshot> snapshots() {
        std::lock_guard lock(mutex_);
        return snapshots_;
    }

    // Registers the focused `window` and checks that it covers the left slot, as well as its
    // size `step` allows, is published as the slot's current window and proven by its number,
    // and that every placement check found it on the slot.
    void expectRegisteredOntoTheLeftSlot(const Element& window, Size step) {
        ASSERT_NO_FATAL_FAILURE(registerFocusedWindow(window));

        const Rect slot = rig_->frames[rig_->left];
        std::optional<Rect> frame;
        EXPECT_TRUE(eventually([&] {
            frame = ax_->frame(window);
            return frame && fillsSlot(*frame, slot, step);
        })) << "outer frame "
            << (frame ? shortText(*frame) : "unreadable") << ", slot " << shortText(slot);

        const auto published = snapshots();
        ASSERT_FALSE(published.empty());
        ASSERT_EQ(published.back().slots.at(rig_->left).size(), 1u);
        EXPECT_TRUE(published.back().slots.at(rig_->left)[0].isCurrent);
        // The desktop names the window, so the proof needs no frame comparison.
        EXPECT_TRUE(logged("IDENTITY: " + appName_ + " pid=" + std::to_string(window.pid) + " CG#" +
                           std::to_string(window.window) + " proven (window number)"));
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

    std::unique_ptr<SlotEngineRig> rig_;
    std::string appName_;
    std::mutex mutex_;
    std::vector<SlotSnapshot> snapshots_;
};

TEST_F(SlotRegistrationTest, TheFocusedWindowIsRegisteredIntoTheLeftSlotAndCoversIt) {
    open("first 300 200 400 300");
    expectRegisteredOntoTheLeftSlot(open("second 500 300 400 300"), {});
}

// A terminal sizes in whole character cells, so it can seldom cover the slot exactly.
TEST_F(SlotRegistrationTest, AFocusedTerminalIsRegisteredIntoTheLeftSlotAsNearAsItsCellsAllow) {
    open("first 300 200 400 300");
    const TerminalWindow terminal("Terminal", 500, 300, stateFolder_, *windowServer_);
    ASSERT_NE(terminal.window().window, 0u) << "xterm's window was not listed";
    const std::optional<Size> cell = terminal.cell();
    ASSERT_TRUE(cell) << "xterm asks for no size step";
    expectRegisteredOntoTheLeftSlot(terminal.window(), *cell);
}

TEST_F(SlotRegistrationTest, AFocusedDialogIsRefusedWithItsReason) {
    open("main 300 200 400 300");
    const Element dialog = open("dialog 500 300 300 200 dialog");
    const std::optional<Rect> before = ax_->frame(dialog);
    ASSERT_TRUE(before);

    registerFocusedWindow(dialog);

    EXPECT_TRUE(logged("REGISTER " + rig_->registry.name(rig_->left) + ": rejected " + appName_ +
                       " window — subrole=AXDialog (panel/sheet/dialog excluded)"));
    EXPECT_TRUE(snapshots().empty()) << "nothing was registered, so nothing is published";
    EXPECT_EQ(ax_->frame(dialog), before) << "a refused window is not moved";
}

}  // namespace
}  // namespace pivora
