// Switching on a real X server: three windows registered to the left slot of a leftRight
// layout (two of one client and a terminal), one window of a second client to the right slot.
// Raising without activation leaves _NET_ACTIVE_WINDOW alone; a switch in the slot the
// user works in activates the window it shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/slot_manager.h"
#include "engine/switch_support.h"
#include "round_trip_counter.h"
#include "support/log_lines.h"
#include "support/slot_engine_rig.h"
#include "terminal_window.h"
#include "worker/rect.h"
#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

class SwitchingE2ETest : public X11DesktopTest {
protected:
    void SetUp() override {
        X11DesktopTest::SetUp();
        ASSERT_NE(rightClient_.pid(), 0) << "the second pivora_test_client did not start";
        rig_ = std::make_unique<SlotEngineRig>(*desktop_, redactor_, stateFolder_ / "switching.log",
                                               [](std::function<void()>) {});
        ASSERT_TRUE(rig_->frames.has(rig_->left) && rig_->frames.has(rig_->right));

        leftWindows_.push_back(open("one 40 60 400 300 title Left one"));
        terminal_ = std::make_unique<TerminalWindow>("Left two", 40, 60, stateFolder_, *windowServer_);
        ASSERT_NE(terminal_->window().window, 0u) << "xterm's window was not listed";
        leftWindows_.push_back(terminal_->window());
        leftWindows_.push_back(open("three 40 60 400 300 title Left three"));
        const auto right = rightClient_.window("open four 1000 60 400 300 title Right four");
        ASSERT_TRUE(right);
        rightWindow_ = Element::forWindow(rightClient_.pid(), *right);

        // The registrations place every window on its slot; the last one is shown.
        rig_->onWorker([&] {
            for (const Element& window : leftWindows_) {
                rig_->manager->registrar().registerWindow(window, window.pid, "Left app", rig_->left, rig_->frames,
                                                          "e2e", {std::nullopt, "e2e"});
            }
            rig_->manager->registrar().registerWindow(rightWindow_, rightWindow_.pid, "Right app", rig_->right,
                                                      rig_->frames, "e2e", {std::nullopt, "e2e"});
        });
        ASSERT_EQ(frontAt(rig_->left), leftWindows_.back().window);
    }

    void TearDown() override {
        rig_.reset();
        terminal_.reset();
        X11DesktopTest::TearDown();
    }

    // The shell's block for a shortcut; the switch's number.
    std::int64_t switchLeft() {
        const auto frontPID = desktop_->processes().frontmostApplication();
        return rig_->onWorker([&] {
            rig_->manager->switcher().cycle(rig_->left, rig_->frames, frontPID, true);
            rig_->manager->restoreBridge().settleUnknownCurrent();
            return rig_->manager->model().generation();
        });
    }

    // The switch's "RESULT #" line once its verification has ended.
    std::string resultOf(std::int64_t gen) {
        const std::string prefix = "RESULT #" + std::to_string(gen) + ": ";
        std::string found;
        eventually([&] {
            rig_->log->flush();
            for (const std::string& message : messagesInFile(rig_->log->path())) {
                if (message.starts_with(prefix)) found = message;
            }
            return !found.empty();
        });
        return found;
    }

    // The switch's "steps:" line, the first after its opening line.
    std::string stepsOf(std::int64_t gen) {
        rig_->log->flush();
        const std::vector<std::string> messages = messagesInFile(rig_->log->path());
        const std::string opening = "SWITCH #" + std::to_string(gen) + " ";
        auto line = std::ranges::find_if(messages, [&](const std::string& m) { return m.starts_with(opening); });
        line = std::find_if(line, messages.end(), [](const std::string& m) { return m.starts_with("  steps: "); });
        return line == messages.end() ? "no steps line" : *line;
    }

    // The client window in front at the slot's centre, by _NET_CLIENT_LIST_STACKING.
    std::optional<std::uint32_t> frontAt(const SlotKey& slot) {
        const auto window = frontWindowAt(windowServer_->onScreen(), rig_->frames[slot].center());
        if (!window) return std::nullopt;
        return static_cast<std::uint32_t>(window->number);
    }

    TestClientProcess rightClient_;
    std::unique_ptr<TerminalWindow> terminal_;
    std::unique_ptr<SlotEngineRig> rig_;  // its log in the test's own folder
    std::vector<Element> leftWindows_;    // the second one a terminal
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
        // Every window lies on its slot since its registration, as near as its size steps allow.
        EXPECT_EQ(stepsOf(gen).find("realign"), std::string::npos) << stepsOf(gen);
        EXPECT_EQ(frontAt(rig_->left), leftWindows_[shown].window);
        EXPECT_EQ(frontAt(rig_->right), rightWindow_.window);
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
        EXPECT_EQ(stepsOf(gen).find("realign"), std::string::npos) << stepsOf(gen);
        EXPECT_EQ(activeWindow(), leftWindows_[shown]);
        EXPECT_EQ(frontAt(rig_->left), leftWindows_[shown].window);
        EXPECT_EQ(frontAt(rig_->right), rightWindow_.window);
    }
}

// What the shell and the worker ask before the raise reaches the server: the mirror's one
// sync, and nothing else, in both of the switch's roads.
TEST_F(SwitchingE2ETest, ASwitchWaitsForTheServerOnceBeforeItsRaise) {
    for (const Element& working : {rightWindow_, leftWindows_.back()}) {
        SCOPED_TRACE(working == rightWindow_ ? "working on the right" : "working on the left");
        focus(working);
        round_trips::start();
        ASSERT_TRUE(desktop_->accessibility().isTrusted());
        const int shell = round_trips::beforeFirstSentEvent();
        const int worker = rig_->onWorker([&] {
            round_trips::start();
            rig_->manager->switcher().cycle(rig_->left, rig_->frames, desktop_->processes().frontmostApplication(),
                                            true);
            return round_trips::beforeFirstSentEvent();
        });
        EXPECT_EQ(shell, 0);
        EXPECT_LE(worker, 1);
        rig_->onWorker([&] { rig_->manager->restoreBridge().settleUnknownCurrent(); });
    }
}

// A window manager restarting lets go of every window and takes each back in a new frame,
// keeping its number: the windows stay registered, go back onto their slots and switch.
TEST_F(SwitchingE2ETest, ReplacedWindowManagerKeepsEveryWindowOnItsSlot) {
    focus(rightWindow_);
    const std::filesystem::path folder = stateFolder_ / "replacement";
    const std::string command = "XDG_CONFIG_HOME='" + (folder / "config").string() + "' XDG_CACHE_HOME='" +
                                (folder / "cache").string() + "' openbox --replace --sm-disable --config-file '" +
                                OPENBOX_CONFIG + "' >'" + (stateFolder_ / "openbox.log").string() + "' 2>&1 &";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const std::string changed = "WINDOW MANAGER: another window manager took over the windows";
    ASSERT_TRUE(eventually([&] {
        rig_->log->flush();
        return !startingWith(messagesInFile(rig_->log->path()), changed).empty();
    })) << "the new window manager's take-over was not told";
    rig_->onWorker([] {});  // the realignment has run

    rig_->log->flush();
    EXPECT_EQ(startingWith(messagesInFile(rig_->log->path()), "PRUNE"), std::vector<std::string>{});
    const auto entries = rig_->onWorker([&] {
        return std::pair(rig_->manager->model().entries(rig_->left).size(),
                         rig_->manager->model().entries(rig_->right).size());
    });
    EXPECT_EQ(entries, std::pair(std::size_t{3}, std::size_t{1}));
    const auto onScreen = windowServer_->onScreen();
    for (const Element& window : leftWindows_) {
        const auto info = std::ranges::find(onScreen, std::int64_t{window.window}, &CGWin::number);
        ASSERT_NE(info, onScreen.end()) << window.window;
        if (window == terminal_->window()) {
            EXPECT_TRUE(fillsSlot(info->bounds, rig_->frames[rig_->left], terminal_->cell().value_or(Size{})))
                << shortText(info->bounds);
        } else {
            EXPECT_EQ(info->bounds, rig_->frames[rig_->left]) << window.window;
        }
    }

    const std::int64_t gen = switchLeft();
    const std::string result = resultOf(gen);
    EXPECT_EQ(result.rfind("RESULT #" + std::to_string(gen) + ": PASS_SAMPLED", 0), 0u) << result;
    EXPECT_EQ(frontAt(rig_->left), leftWindows_[0].window);
}

}  // namespace
}  // namespace pivora
