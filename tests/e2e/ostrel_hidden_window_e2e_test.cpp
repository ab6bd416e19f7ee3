// The real program on the virtual desktop with a registered window that its application
// withdraws (ICCCM 4.1.4), as a "hide" or a "close to tray" does: the X window lives on and
// may be mapped again with the same number, so it stays registered until it is destroyed.
// A window minimised across a restart comes back the same way.
#include "ostrel_fixture.h"

namespace pivora {
namespace {

class HiddenWindowTest : public OstrelE2ETest {
protected:
    // Alpha and Beta registered into the left slot, Beta in front, and both saved.
    void registerAlphaAndBeta() {
        alpha_ = openActive("Alpha 100 100 400 300 title Alpha");
        press("ctrl+alt+1");
        ASSERT_TRUE(eventuallyLogged("REGISTER Left [1] via hotkey: "));
        beta_ = openActive("Beta 100 100 400 300 title Beta");
        press("ctrl+alt+1");
        ASSERT_TRUE(eventuallyLogged("REGISTER Left [2] via hotkey: "));
        ASSERT_TRUE(savedInLeft({alpha_.window, beta_.window}));
    }

    ::testing::AssertionResult savedInLeft(const std::vector<std::uint32_t>& numbers) {
        const bool saved = eventuallySaved([&](const SavedRegistrations& document) {
                               return document.slots.size() == 1 && windowNumbers(document.slots[0]) == numbers;
                           }).has_value();
        if (saved) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not saved as expected:\n" << readFile(defaultsFile());
    }

    // Presses the next-window shortcut until a switch lands on `target` of the left slot
    // ("[1/3]"): where the window manager maps a shown window decides how many it takes.
    ::testing::AssertionResult switchLeftReaches(const std::string& target) {
        for (int presses = 0; presses < 3; ++presses) {
            switchLeft("ctrl+alt+3");
            const std::vector<std::string> switches = startingWith(messages(), "SWITCH #");
            if (!switches.empty() && switches.back().find(" Left → " + target + " ") != std::string::npos)
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "no switch to " << target << ":\n" << readFile(logFile());
    }

    // The next left window, as the shortcut shows it; waits for the switch's result.
    void switchLeft(const std::string& keys) {
        const std::size_t results = startingWith(messages(), "RESULT #").size();
        press(keys);
        ASSERT_TRUE(eventually([&] { return startingWith(messages(), "RESULT #").size() == results + 1; }))
            << readFile(logFile());
    }

    Element alpha_;
    Element beta_;
};

TEST_F(HiddenWindowTest, AWithdrawnWindowStaysRegisteredIsSkippedWhileHiddenAndIsSwitchedToOnceShown) {
    const Child ostrel = launch();
    registerAlphaAndBeta();

    command("withdraw Alpha");
    // A window registered meanwhile comes after it, and the save keeps the hidden one.
    const Element gamma = openActive("Gamma 100 100 400 300 title Gamma");
    press("ctrl+alt+1");
    ASSERT_TRUE(eventuallyLogged("REGISTER Left [3] via hotkey: "));
    EXPECT_TRUE(savedInLeft({alpha_.window, beta_.window, gamma.window}));

    // From Gamma, the next window is Alpha, hidden: the switch goes on to Beta.
    switchLeft("ctrl+alt+3");
    EXPECT_TRUE(eventuallyLogged("CYCLE Left: skip unavailable [1] "));
    EXPECT_TRUE(eventually([&] { return inFront(beta_, gamma); }));

    // Shown again, a switch reaches it.
    command("show Alpha");
    ASSERT_TRUE(switchLeftReaches("[1/3]"));
    EXPECT_TRUE(eventually(
        [&] { return inFront(alpha_, beta_) && inFront(alpha_, gamma) && frameOf(alpha_) == frameOf(beta_); }));
    EXPECT_TRUE(startingWith(messages(), "PRUNE ").empty()) << readFile(logFile());
    EXPECT_TRUE(alive(ostrel));
}

// Away while the program was stopped: hidden by its application, the window is in no window
// manager's list at the next launch; minimised, it is listed but not shown. Its number under
// the same process proves it either way, and it is back in its slot.
class AwayAcrossARestartTest : public HiddenWindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AwayAcrossARestartTest, TheWindowIsRegisteredInItsSlotAndSwitchedToOnceShown) {
    Child ostrel = launch();
    registerAlphaAndBeta();
    command(std::string(GetParam()) + " Alpha");
    ASSERT_TRUE(eventually([&] { return !frameOf(alpha_); })) << "Alpha is still shown";
    ASSERT_NO_FATAL_FAILURE(stop(ostrel));

    const std::size_t before = messages().size();
    ostrel = launch();
    ASSERT_TRUE(eventuallyLogged("DIAG AX IDENTIFIER: pid=" + std::to_string(alpha_.pid) + " "));
    const std::vector<std::string> restored = startingWith(withoutFirst(messages(), before), "RESTORE: ");
    EXPECT_NE(std::ranges::find(restored, "RESTORE: 2 restored, 0 kept for later, 0 dropped"), restored.end())
        << readFile(logFile());
    // The save right after the restore keeps both, neither marked gone, and offers nothing.
    const auto bothKept = [&](const SavedRegistrations& document) {
        return document.slots.size() == 1 &&
               windowNumbers(document.slots[0]) == std::vector{alpha_.window, beta_.window} &&
               !document.slots[0].windows[0].goneAt && !document.slots[0].windows[1].goneAt;
    };
    EXPECT_TRUE(eventuallySaved(bothKept)) << readFile(defaultsFile());
    EXPECT_EQ(readFile(defaultsFile()).find("restoreCandidates"), std::string::npos);

    // Away, it is passed over; shown again, a switch reaches it in its slot.
    switchLeft("ctrl+alt+3");
    EXPECT_FALSE(startingWith(withoutFirst(messages(), before), "CYCLE Left: skip unavailable [1] ").empty())
        << readFile(logFile());
    command("show Alpha");
    ASSERT_TRUE(switchLeftReaches("[1/2]"));
    EXPECT_TRUE(eventually([&] { return inFront(alpha_, beta_) && frameOf(alpha_) == frameOf(beta_); }));
    EXPECT_TRUE(eventuallySaved(bothKept)) << readFile(defaultsFile());
    EXPECT_TRUE(startingWith(withoutFirst(messages(), before), "PRUNE ").empty()) << readFile(logFile());
    EXPECT_TRUE(alive(ostrel));
}

// "minimise" asks the window manager to iconify it (ICCCM 4.1.4); "show" maps it again,
// which takes a minimised window out of its icon as well.
INSTANTIATE_TEST_SUITE_P(HiddenOrMinimised, AwayAcrossARestartTest, ::testing::Values("withdraw", "minimise"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param) == "withdraw" ? "HiddenByItsApplication" : "Minimised";
                         });

TEST_F(HiddenWindowTest, AWithdrawnWindowIsDroppedWhenItsXWindowIsDestroyed) {
    const Child ostrel = launch();
    registerAlphaAndBeta();

    command("withdraw Alpha");
    // Still registered while hidden: the switch from Beta passes over it.
    switchLeft("ctrl+alt+3");
    ASSERT_TRUE(eventuallyLogged("CYCLE Left: skip unavailable [1] "));
    EXPECT_TRUE(startingWith(messages(), "PRUNE ").empty()) << readFile(logFile());

    command("close Alpha");
    EXPECT_TRUE(eventuallyLogged("PRUNE Left: window gone — "));
    // Saved from then on as gone, and so no longer restored.
    EXPECT_TRUE(eventuallySaved([&](const SavedRegistrations& document) {
        return document.slots.size() == 1 &&
               windowNumbers(document.slots[0]) == std::vector{alpha_.window, beta_.window} &&
               document.slots[0].windows[0].goneAt && !document.slots[0].windows[1].goneAt;
    })) << readFile(defaultsFile());
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora
