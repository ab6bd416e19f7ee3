// Registrations survive a restart of the real program: the windows still open (a terminal
// among them) come back in their saved order with the same shown window, where they stand, and
// a window closed while the program was stopped is reported gone. The test client is a process
// of its own, so its windows stay open while the program is stopped and started again; a client started anew
// (new process ids) leaves restore candidates, filled from the restore window.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "desktop/linux/proc_stat.h"
#include "ostrel_fixture.h"
#include "persistence/registration_store.h"
#include "persistence/restore_candidate_store.h"
#include "persistence/saved_registrations.h"
#include "persistence/saved_registrations_json.h"
#include "support/log_lines.h"
#include "support/temp_folder.h"
#include "worker/rect.h"

namespace pivora {
namespace {

const std::vector<std::string> titles{"Alpha", "Beta", "Gamma", "Delta"};

class OstrelRestoreE2ETest : public OstrelE2ETest {
protected:
    // Alpha, Beta (a terminal) and Gamma registered into Left, Delta into Right, each while it
    // is the focused window; then one switch shows Alpha, and the save holds all of it.
    void registerTheScene() {
        left_.push_back(openAndRegister("Alpha 100 100 400 300 title Alpha", Side::left, 1));
        const TerminalWindow& beta = startTerminal(titles[1], 100, 100);
        left_.push_back(registerActive(beta.window(), Side::left, 2));
        left_.push_back(openAndRegister("Gamma 100 100 400 300 title Gamma", Side::left, 3));
        right_ = openAndRegister("Delta 500 300 400 300 title Delta", Side::right, 1);
        ASSERT_FALSE(HasFailure());
        const std::optional<Size> cell = beta.cell();
        ASSERT_TRUE(cell) << "xterm asks for no size step";
        // The frames are the slots' own once the moves have landed: Left's on one (the
        // terminal's as near as its cells allow), Delta beside.
        ASSERT_TRUE(eventually([&] {
            const auto frame = frameOf(left_[0]);
            const auto terminal = frameOf(left_[1]);
            const auto beside = frameOf(right_);
            return frame && terminal && fillsSlot(*terminal, *frame, *cell) && frameOf(left_[2]) == frame && beside &&
                   beside->x == frame->x + frame->width;
        })) << "the windows did not reach their slots: "
            << testing::PrintToString(framesOf({left_[0], left_[1], left_[2], right_}));
        // Gamma, registered last, is in front; the next one is Alpha.
        ASSERT_NO_FATAL_FAILURE(switchLeftTo(0));
        saved_ = eventuallySaved([&](const SavedRegistrations& saved) {
            return saved.slots.size() == 2 && windowNumbers(saved.slots[0]) == numbers(left_) &&
                   saved.slots[0].current == 0 && windowNumbers(saved.slots[1]) == numbers({right_});
        });
        ASSERT_TRUE(saved_) << "the registrations were not saved:\n" << readFile(defaultsFile());
    }

    // A window opened with `left` registered into Left, one opened with `right` into Right,
    // each while it is the focused window, and the save that holds both (none when none came).
    // With several displays the log names the slots after `display`, the main one.
    struct LeftAndRight {
        Element left, right;
        std::optional<SavedRegistrations> saved;
    };
    LeftAndRight registerLeftAndRight(const std::string& left, const std::string& right,
                                      const std::string& display = "") {
        const std::string named = display.empty() ? "" : display + ":";
        LeftAndRight registered;
        registered.left = openActive(left);
        press("ctrl+alt+1");
        EXPECT_TRUE(eventuallyLogged("REGISTER " + named + "Left [1] via hotkey: "));
        registered.right = openActive(right);
        press("ctrl+alt+2");
        EXPECT_TRUE(eventuallyLogged("REGISTER " + named + "Right [1] via hotkey: "));
        registered.saved = eventuallySaved([&](const SavedRegistrations& saved) {
            return saved.slots.size() == 2 && windowNumbers(saved.slots[0]) == numbers({registered.left}) &&
                   windowNumbers(saved.slots[1]) == numbers({registered.right});
        });
        EXPECT_TRUE(registered.saved) << readFile(defaultsFile());
        return registered;
    }

    // Alpha registered into Left and Beta into Right by a run of the program, which has
    // saved them and stopped.
    LeftAndRight registeredAlphaAndBeta(Child& ostrel) {
        ostrel = launch();
        LeftAndRight registered =
            registerLeftAndRight("Alpha 100 100 400 300 title Alpha", "Beta 500 300 400 300 title Beta");
        stop(ostrel);
        if (HasFatalFailure()) registered.saved.reset();
        return registered;
    }

    // Shows the left window `shown` with the left slot's next-window shortcut, and waits for
    // the switch's verification.
    void switchLeftTo(std::size_t shown) {
        const auto results = [&] { return startingWith(messages(), "RESULT #").size(); };
        const std::size_t before = results();
        press("ctrl+alt+3");
        ASSERT_TRUE(eventually([&] {
            for (const Element& other : left_) {
                if (other != left_[shown] && !inFront(left_[shown], other)) return false;
            }
            return true;
        })) << "left window "
            << shown << " was not shown:\n"
            << readFile(logFile());
        ASSERT_TRUE(eventually([&] { return results() > before; })) << readFile(logFile());
    }

    // Opens the restore window from the tray menu, as the user does, and waits until it has
    // the keyboard and lists `candidates` candidates.
    void openRestoreWindow(const Child& ostrel, std::size_t candidates) {
        ASSERT_TRUE(eventuallyLogged("STATUS ITEM: shown in the system tray"));
        ASSERT_TRUE(eventually([&] { return visibleWindowsOf(ostrel.pid).size() == 1; })) << "no tray icon of ours";
        const std::string icon = visibleWindowsOf(ostrel.pid).front();

        // The item sits right under the settings item: the first or the second item that takes
        // the keyboard opens the window, and the window that comes up says which.
        const std::string restoreTitle = "前回の登録を復元", settingsTitle = "オストレル 設定";
        const auto activeTitle = [&]() -> std::optional<std::string> {
            const std::optional<Element> active = activeWindow();
            if (!active || active->pid != ostrel.pid) return std::nullopt;
            return ax_->string(*active, Attribute::title);
        };
        bool opened = false;
        for (int downs = 1; downs <= 2 && !opened; ++downs) {
            // A window opened by the first try stays: the menu is one window more.
            const std::size_t shown = visibleWindowsOf(ostrel.pid).size();
            const std::optional<std::string> before = activeTitle();
            ASSERT_EQ(std::system(("xdotool mousemove --window " + icon + " 4 4 click 1").c_str()), 0);
            ASSERT_TRUE(eventually([&] { return visibleWindowsOf(ostrel.pid).size() > shown; }))
                << "the menu did not open";
            std::string keys;
            for (int i = 0; i < downs; ++i) keys += " Down";
            press(keys + " Return");
            std::optional<std::string> title;
            ASSERT_TRUE(eventually([&] {
                title = activeTitle();
                return title != before && (title == restoreTitle || title == settingsTitle);
            })) << "neither the restore nor the settings window came up";
            opened = title == restoreTitle;
        }
        ASSERT_TRUE(opened) << "the restore window did not come up";
        ASSERT_TRUE(eventuallyLogged("RESTORE CANDIDATES: listed " + std::to_string(candidates) + " candidates"));
    }

    // Starts the program again and waits until its launch restore has registered what it
    // restores (the identifier diagnostics of the saved process follow): the messages of
    // this start.
    std::vector<std::string> relaunch(Child& ostrel) {
        const std::size_t before = messages().size();
        ostrel = launch();
        const std::string diagnostics = "DIAG AX IDENTIFIER: pid=" + std::to_string(client_.pid()) + " ";
        EXPECT_TRUE(eventually([&] { return !startingWith(withoutFirst(messages(), before), diagnostics).empty(); }))
            << "the launch restore did not end:\n"
            << readFile(logFile());
        return withoutFirst(messages(), before);
    }

    // "RESTORE: slot 1 [2] pid=… CG#… <outcome>" for `window`.
    static std::string restoreLine(int slot, int position, const Element& window, const std::string& outcome) {
        return "RESTORE: slot " + std::to_string(slot) + " [" + std::to_string(position) +
               "] pid=" + std::to_string(window.pid) + " CG#" + std::to_string(window.window) + " " + outcome;
    }

    std::vector<std::string> framesOf(const std::vector<Element>& windows) const {
        std::vector<std::string> frames;
        for (const Element& window : windows) {
            const std::optional<Rect> frame = frameOf(window);
            frames.push_back(frame ? shortText(*frame) : "no frame");
        }
        return frames;
    }

    void expectNoTitleLogged() const {
        for (const std::string& message : messages()) {
            for (const std::string& title : titles) EXPECT_EQ(message.find(title), std::string::npos) << message;
        }
    }

    static std::vector<std::uint32_t> numbers(const std::vector<Element>& windows) {
        std::vector<std::uint32_t> found;
        for (const Element& window : windows) found.push_back(window.window);
        return found;
    }

    // Changes the stored record of `window` (its JSON object) while the program is stopped.
    void editSavedRecord(const Element& window, const std::function<void(nlohmann::json&)>& change) {
        nlohmann::json defaults = nlohmann::json::parse(readFile(defaultsFile()));
        nlohmann::json document = nlohmann::json::parse(defaults[RegistrationStore::key].get<std::string>());
        for (nlohmann::json& slot : document["slots"])
            for (nlohmann::json& record : slot["windows"])
                if (record["windowID"] == window.window) change(record);
        defaults[RegistrationStore::key] = document.dump();
        std::ofstream(defaultsFile()) << defaults.dump();
    }

    // A process without windows, as a daemon that was handed a saved pid is: `sleep`.
    Child startSleeper() {
        Child sleeper;
        EXPECT_EQ(spawnProgram("/bin/sleep", {}, stateFolder_ / "sleep.out", sleeper, {"600"}), 0);
        sleepers_.push_back(sleeper);
        return sleeper;
    }

    void TearDown() override {
        for (Child& sleeper : sleepers_) {
            if (sleeper.pidfd < 0) continue;
            ::kill(sleeper.pid, SIGKILL);
            waitForExit(sleeper, effectDeadline);
        }
        OstrelE2ETest::TearDown();
    }

    std::vector<Element> left_;                // Alpha, Beta, Gamma
    Element right_;                            // Delta
    std::optional<SavedRegistrations> saved_;  // as the scene was saved
    std::vector<Child> sleepers_;
};

// When this boot began by the kernel's own clock and its id: what the process starts are
// counted from.
struct ProcessStartFacts {
    std::string bootID;
    std::uint64_t ticks = 0;
};
std::optional<ProcessStartFacts> startFactsOf(pid_t pid) {
    std::ifstream bootIdFile("/proc/sys/kernel/random/boot_id");
    ProcessStartFacts facts;
    std::string stat;
    if (!(bootIdFile >> facts.bootID)) return std::nullopt;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/stat"), stat);
    const std::optional<std::uint64_t> ticks = parseStartTicks(stat);
    if (!ticks) return std::nullopt;
    facts.ticks = *ticks;
    return facts;
}

TEST_F(OstrelRestoreE2ETest, AfterARestartTheSameWindowsAreRegisteredAgainWhereTheyStand) {
    Child ostrel = launch();
    ASSERT_NO_FATAL_FAILURE(registerTheScene());
    const std::vector<Element> all{left_[0], left_[1], left_[2], right_};
    const std::vector<std::string> frames = framesOf(all);
    ASSERT_NO_FATAL_FAILURE(stop(ostrel));

    const std::vector<std::string> restarted = relaunch(ostrel);
    EXPECT_EQ(
        startingWith(restarted, "RESTORE: "),
        (std::vector<std::string>{restoreLine(1, 1, left_[0], "restored"), restoreLine(1, 2, left_[1], "restored"),
                                  restoreLine(1, 3, left_[2], "restored"), restoreLine(2, 1, right_, "restored"),
                                  "RESTORE: 4 restored, 0 kept for later, 0 dropped"}));
    EXPECT_EQ(framesOf(all), frames) << "a window was moved";

    // Registered in the saved order with Alpha shown: the next one is Beta, and the save
    // that follows holds the same records with Beta shown.
    ASSERT_NO_FATAL_FAILURE(switchLeftTo(1));
    SavedRegistrations expected = *saved_;
    expected.slots[0].current = 1;
    EXPECT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) { return saved == expected; }))
        << "expected " << encodeSavedRegistrations(expected).value_or("?") << "\n"
        << readFile(defaultsFile());
    EXPECT_EQ(activeWindow(), right_) << "the restore or the switch took the focus";
    expectNoTitleLogged();
    EXPECT_TRUE(alive(ostrel));
}

// The split of the screen gone while the program was stopped: the windows saved on its main
// display wait for it, and when the split is back in that run they return into their slots
// where they stand.
TEST_F(OstrelRestoreE2ETest, WindowsKeptForAGoneDisplayReturnWhenItIsBackInTheSameRun) {
    ASSERT_NO_FATAL_FAILURE(splitIntoTwoDisplays());
    Child ostrel = launch();
    const LeftAndRight registered =
        registerLeftAndRight("Alpha 100 100 400 300 title Alpha", "Beta 500 300 400 300 title Beta", "left");
    ASSERT_TRUE(registered.saved);
    ASSERT_NO_FATAL_FAILURE(stop(ostrel));
    const std::vector<std::string> frames = framesOf({registered.left, registered.right});
    ASSERT_EQ(std::system("xrandr --delmonitor left >/dev/null && xrandr --delmonitor right >/dev/null"), 0);

    const std::vector<std::string> restarted = relaunch(ostrel);
    EXPECT_EQ(startingWith(restarted, "RESTORE: display display-left slot ").size(), 2u)
        << testing::PrintToString(restarted);
    EXPECT_TRUE(startingWith(restarted, "RESTORE: slot ").empty()) << testing::PrintToString(restarted);

    const std::size_t before = messages().size();
    ASSERT_NO_FATAL_FAILURE(splitScreen());
    const auto later = [&] { return withoutFirst(messages(), before); };
    ASSERT_TRUE(eventually([&] { return !startingWith(later(), "RESTORE: 2 restored, ").empty(); }))
        << readFile(logFile());
    EXPECT_EQ(startingWith(later(), "RESTORE: "),
              (std::vector<std::string>{
                  "RESTORE: display display-left connected/on again — its saved windows proven as at launch",
                  restoreLine(1, 1, registered.left, "restored"), restoreLine(2, 1, registered.right, "restored"),
                  "RESTORE: 2 restored, 0 kept for later, 0 dropped"}));
    // While the monitors change, the work area may be empty for a moment and the window manager
    // may move a window itself (openbox does): once the slots are back where they were, a
    // realignment puts it back, and the windows stand where they were saved.
    EXPECT_TRUE(eventually([&] {
        return framesOf({registered.left, registered.right}) == frames;
    })) << testing::PrintToString(framesOf({registered.left, registered.right}))
        << "\n"
        << readFile(logFile());
    EXPECT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) { return saved == *registered.saved; }))
        << readFile(defaultsFile());
    EXPECT_TRUE(alive(ostrel));
}

TEST_F(OstrelRestoreE2ETest, AWindowClosedWhileItWasStoppedIsDroppedAndTheOthersComeBack) {
    Child ostrel = launch();
    ASSERT_NO_FATAL_FAILURE(registerTheScene());
    const std::vector<Element> remaining{left_[1], left_[2], right_};
    const std::vector<std::string> frames = framesOf(remaining);
    ASSERT_NO_FATAL_FAILURE(stop(ostrel));
    // Alpha, the shown one, goes; Gamma lies in front of Beta.
    command("close Alpha");

    const std::vector<std::string> restarted = relaunch(ostrel);
    EXPECT_EQ(startingWith(restarted, "RESTORE: "),
              (std::vector<std::string>{restoreLine(1, 1, left_[0], "dropped — window gone"),
                                        restoreLine(1, 2, left_[1], "restored"),
                                        restoreLine(1, 3, left_[2], "restored"), restoreLine(2, 1, right_, "restored"),
                                        "RESTORE: 3 restored, 0 kept for later, 1 dropped",
                                        "RESTORE: Left shown window not restored — [2] is in front, shown"}));
    EXPECT_EQ(framesOf(remaining), frames) << "a window was moved";

    // Saved again without Alpha, and with Gamma, the front one, shown.
    SavedRegistrations expected = saved_->removing({saved_->slots[0].windows[0]});
    expected.slots[0].current = 1;
    EXPECT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) { return saved == expected; }))
        << "expected " << encodeSavedRegistrations(expected).value_or("?") << "\n"
        << readFile(defaultsFile());
    expectNoTitleLogged();
    EXPECT_TRUE(alive(ostrel));
}

// One process with windows of two classes: both are saved under the one identity of the
// process, and the window left open is restored once the one listed first has closed.
TEST_F(OstrelRestoreE2ETest, TheWindowsOfOneProcessOutliveTheWindowListedFirst) {
    Child ostrel = launch();
    const auto [alpha, beta, saved] = registerLeftAndRight("Alphaapp 100 100 400 300 class Alphaapp title Alphaapp",
                                                           "Betaapp 500 300 400 300 class Betaapp title Betaapp");
    ASSERT_TRUE(saved);
    const SavedWindow& savedAlpha = saved->slots[0].windows[0];
    const SavedWindow& savedBeta = saved->slots[1].windows[0];
    EXPECT_EQ(savedAlpha.bundleID, savedBeta.bundleID);
    EXPECT_EQ(savedAlpha.windowClass, "Alphaapp");
    EXPECT_EQ(savedBeta.windowClass, "Betaapp");
    ASSERT_NO_FATAL_FAILURE(stop(ostrel));
    const std::optional<Rect> frame = frameOf(beta);
    command("close Alphaapp");

    const std::vector<std::string> restarted = relaunch(ostrel);
    EXPECT_EQ(startingWith(restarted, "RESTORE: "),
              (std::vector<std::string>{restoreLine(1, 1, alpha, "dropped — window gone"),
                                        restoreLine(2, 1, beta, "restored"),
                                        "RESTORE: 1 restored, 0 kept for later, 1 dropped"}));
    EXPECT_EQ(frameOf(beta), frame) << "the window was moved";
    // Registered on its slot again: the next save holds it as it was saved.
    const SavedRegistrations expected = saved->removing({savedAlpha});
    EXPECT_TRUE(eventuallySaved([&](const SavedRegistrations& document) { return document == expected; }))
        << "expected " << encodeSavedRegistrations(expected).value_or("?") << "\n"
        << readFile(defaultsFile());
    EXPECT_TRUE(alive(ostrel));
}

// An application turns a registered window into another kind of window in the same X window
// (an office suite's start centre becomes a document): the class it has now is saved, with no
// other change on the desktop, and the window comes back at the next start.
TEST_F(OstrelRestoreE2ETest, AWindowWhoseClassChangedComesBackAfterARestart) {
    Child ostrel = launch();
    const LeftAndRight registered =
        registerLeftAndRight("Office 100 100 400 300 class office-startcenter title Office", "Beta 500 300 400 300");
    ASSERT_TRUE(registered.saved);
    ASSERT_EQ(registered.saved->slots[0].windows[0].windowClass, "office-startcenter");

    command("class Office office-writer");
    SavedRegistrations expected = *registered.saved;
    expected.slots[0].windows[0].windowClass = "office-writer";
    EXPECT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) { return saved == expected; }))
        << "expected " << encodeSavedRegistrations(expected).value_or("?") << "\n"
        << readFile(defaultsFile());
    ASSERT_NO_FATAL_FAILURE(stop(ostrel));

    const std::vector<std::string> restarted = relaunch(ostrel);
    EXPECT_EQ(startingWith(restarted, "RESTORE: "),
              (std::vector<std::string>{restoreLine(1, 1, registered.left, "restored"),
                                        restoreLine(2, 1, registered.right, "restored"),
                                        "RESTORE: 2 restored, 0 kept for later, 0 dropped"}));
    EXPECT_TRUE(alive(ostrel));
}

// The class changed while the program was stopped: the proof at the start refuses the window,
// and the candidate it leaves offered no window, the very one open and unregistered included.
TEST_F(OstrelRestoreE2ETest, AWindowWhoseClassChangedWhileStoppedFillsItsCandidate) {
    Child ostrel = launch();
    const LeftAndRight registered =
        registerLeftAndRight("Office 100 100 400 300 class Startcenter title Office", "Beta 500 300 400 300");
    ASSERT_TRUE(registered.saved);
    ASSERT_NO_FATAL_FAILURE(stop(ostrel));
    command("class Office Calc");

    const std::vector<std::string> restarted = relaunch(ostrel);
    EXPECT_EQ(startingWith(restarted, restoreLine(1, 1, registered.left, "dropped — window class differs")).size(), 1u)
        << readFile(logFile());
    ASSERT_TRUE(eventuallyLogged("RESTORE CANDIDATES: 1 kept for "));
    ASSERT_NO_FATAL_FAILURE(openRestoreWindow(ostrel, 1));
    press("Down Return");
    ASSERT_TRUE(eventuallyLogged("RESTORE CONFIRMED: 1 registered, 0 refused, 0 kept (position unknown)"))
        << readFile(logFile());
    EXPECT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) {
        const auto left =
            std::ranges::find_if(saved.slots, [](const SavedSlot& slot) { return slot.slot.rawValue == 0; });
        return saved.slots.size() == 2 && left != saved.slots.end() &&
               windowNumbers(*left) == numbers({registered.left}) && left->windows[0].windowClass == "Calc";
    })) << readFile(defaultsFile());
    EXPECT_TRUE(alive(ostrel));
}

// After a restart of both the client (new process ids) and the program, the lost windows are
// restore candidates; the user opens the restore window from the tray menu, picks the new
// windows, and they are registered into their former slots without moving.
TEST_F(OstrelRestoreE2ETest, CandidatesOfARestartedClientAreFilledFromTheRestoreWindow) {
    Child ostrel;
    const auto [alpha, beta, saved] = registeredAlphaAndBeta(ostrel);
    ASSERT_TRUE(saved);

    // The client starts again: the same windows under a new process.
    command("close Alpha");
    command("close Beta");
    TestClientProcess restarted;
    ASSERT_NE(restarted.pid(), 0);
    const auto openAgain = [&](const std::string& arguments) {
        const std::optional<std::uint32_t> number = restarted.window("open " + arguments);
        EXPECT_TRUE(number) << arguments;
        const Element window = Element::forWindow(restarted.pid(), number.value_or(0));
        focus(window);
        return window;
    };
    const Element newAlpha = openAgain("Alpha 150 150 400 300 title Alpha");
    const Element newBeta = openAgain("Beta 600 350 400 300 title Beta");
    const auto framesNow = [&] {
        std::vector<std::optional<Rect>> frames;
        for (const Element& window : {newAlpha, newBeta}) {
            const std::vector<CGWin> listed = windowServer_->onScreen();
            const auto found = std::ranges::find(listed, std::int64_t(window.window), &CGWin::number);
            frames.push_back(found == listed.end() ? std::nullopt : std::optional(found->bounds));
        }
        return frames;
    };
    const std::vector<std::optional<Rect>> frames = framesNow();

    const std::vector<std::string> restartedLines = relaunch(ostrel);
    EXPECT_EQ(startingWith(restartedLines, "RESTORE: 0 restored, 0 kept for later, 2 dropped").size(), 1u)
        << readFile(logFile());
    ASSERT_TRUE(eventuallyLogged("RESTORE CANDIDATES: 2 kept for "));
    ASSERT_NO_FATAL_FAILURE(openRestoreWindow(ostrel, 2));

    // The first row (Left) takes the keyboard: each row offers first the window nearest its
    // slot, Alpha for Left and Beta for Right; Return registers.
    press("Down Tab Down Return");
    ASSERT_TRUE(eventuallyLogged("RESTORE CONFIRMED: 2 registered, 0 refused, 0 kept (position unknown)"));
    EXPECT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) {
        return saved.slots.size() == 2 && windowNumbers(saved.slots[0]) == numbers({newAlpha}) &&
               windowNumbers(saved.slots[1]) == numbers({newBeta});
    })) << readFile(defaultsFile());
    EXPECT_TRUE(eventually([&] {
        const nlohmann::json defaults = nlohmann::json::parse(readFile(defaultsFile()), nullptr, false);
        return defaults.is_object() && !defaults.contains(RestoreCandidateStore::key);
    })) << "candidates are still stored:\n"
        << readFile(defaultsFile());
    EXPECT_EQ(framesNow(), frames) << "a window was moved";
    expectNoTitleLogged();
    EXPECT_TRUE(alive(ostrel));
}

// After a reboot pids start over: a saved pid now held by a process without windows (a daemon,
// here `sleep`) that is not the saved process must not keep the window waiting for as long as
// that process runs; it is a restore candidate at once.
TEST_F(OstrelRestoreE2ETest, ASavedPidHeldByAnotherProcessLeavesACandidateAtOnce) {
    Child ostrel;
    const auto [alpha, beta, saved] = registeredAlphaAndBeta(ostrel);
    ASSERT_TRUE(saved);
    const Child sleeper = startSleeper();
    editSavedRecord(beta, [&](nlohmann::json& record) { record["pid"] = sleeper.pid; });

    const std::vector<std::string> restarted = relaunch(ostrel);
    const std::string dropped = "RESTORE: slot 2 [1] pid=" + std::to_string(sleeper.pid) + " CG#" +
                                std::to_string(beta.window) + " dropped — pid reused (launch time differs)";
    EXPECT_EQ(startingWith(restarted, "RESTORE: "),
              (std::vector<std::string>{restoreLine(1, 1, alpha, "restored"), dropped,
                                        "RESTORE: 1 restored, 0 kept for later, 1 dropped"}));
    EXPECT_TRUE(eventuallyLogged("RESTORE CANDIDATES: 1 kept for "));
    EXPECT_TRUE(alive(ostrel));
}

// A window kept for a process that runs without listing it (the saved process itself) waits
// for that process, and no longer: its end alone makes the window a candidate, with no other
// change on the desktop to bring a save.
TEST_F(OstrelRestoreE2ETest, AKeptWindowBecomesACandidateWhenItsProcessEnds) {
    Child ostrel;
    const auto [alpha, beta, saved] = registeredAlphaAndBeta(ostrel);
    ASSERT_TRUE(saved);
    Child sleeper = startSleeper();
    const std::optional<ProcessStartFacts> start = startFactsOf(sleeper.pid);
    ASSERT_TRUE(start);
    editSavedRecord(beta, [&](nlohmann::json& record) {
        record["pid"] = sleeper.pid;
        record["bootID"] = start->bootID;
        record["startTicks"] = start->ticks;
    });

    const std::vector<std::string> restarted = relaunch(ostrel);
    const std::string kept = "RESTORE: slot 2 [1] pid=" + std::to_string(sleeper.pid) + " CG#" +
                             std::to_string(beta.window) +
                             " kept for later — process exists but AppKit does not list it";
    ASSERT_EQ(startingWith(restarted, "RESTORE: "),
              (std::vector<std::string>{restoreLine(1, 1, alpha, "restored"), kept,
                                        "RESTORE: 1 restored, 1 kept for later, 0 dropped"}));
    // Kept while the process runs, past the save that follows the launch's snapshot a second
    // later; nothing else changes from here.
    const auto offered = [&] { return !startingWith(messages(), "RESTORE CANDIDATES: ").empty(); };
    ASSERT_FALSE(pivora::eventually(offered, std::chrono::milliseconds(2500))) << readFile(logFile());

    ASSERT_EQ(::kill(sleeper.pid, SIGTERM), 0);
    ASSERT_TRUE(waitForExit(sleeper, effectDeadline));
    EXPECT_TRUE(eventuallyLogged("RESTORE CANDIDATES: 1 kept for "));
    EXPECT_TRUE(eventually([&] {
        const nlohmann::json defaults = nlohmann::json::parse(readFile(defaultsFile()), nullptr, false);
        return defaults.is_object() && defaults.contains(RestoreCandidateStore::key);
    })) << readFile(defaultsFile());
    EXPECT_TRUE(alive(ostrel));
}

// X hands a new client the window numbers of one just gone: the gone window's record, kept
// by the shutdown protection, and the live one share a number. The gone one used to claim it
// at the restart, and the live one was dropped as a duplicate.
TEST_F(OstrelRestoreE2ETest, AWindowNumberReusedWithinTheShutdownProtectionKeepsTheLiveRegistrationAcrossARestart) {
    Child ostrel = launch();
    auto first = std::make_unique<TestClientProcess>();
    const Element gone = registerActive(open(*first, "Old 100 100 400 300 title Old"), Side::left, 1);
    ASSERT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) {
        return saved.slots.size() == 1 && windowNumbers(saved.slots[0]) == std::vector{gone.window};
    })) << readFile(defaultsFile());
    first.reset();
    ASSERT_TRUE(eventuallyLogged("REGISTRATIONS: 1 recently gone kept for 120s"));
    TestClientProcess second;
    const Element reused = open(second, "New 100 100 400 300 title New");
    if (reused.window != gone.window) GTEST_SKIP() << "the server gave the new client another window number";
    registerActive(reused, Side::left, 1);
    ASSERT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) {
        return saved.slots.size() == 1 && windowNumbers(saved.slots[0]) == std::vector{gone.window, gone.window};
    })) << readFile(defaultsFile());
    ASSERT_NO_FATAL_FAILURE(stop(ostrel));

    const std::size_t before = messages().size();
    ostrel = launch();
    const std::string restored =
        "pid=" + std::to_string(second.pid()) + " CG#" + std::to_string(reused.window) + " restored";
    const auto lines = [&] { return startingWith(withoutFirst(messages(), before), "RESTORE: "); };
    EXPECT_TRUE(eventually([&] {
        return std::ranges::any_of(lines(), [&](const std::string& line) { return line.ends_with(restored); });
    })) << testing::PrintToString(lines());
    for (const std::string& line : lines()) EXPECT_EQ(line.find("duplicate record"), std::string::npos) << line;
    EXPECT_TRUE(eventuallyLogged("RESTORE: 1 restored, 0 kept for later, 1 dropped"));
}

// A window kept for later (saved as identified by exclusion) that closes while its program runs
// is offered at once, not at some later save.
TEST_F(OstrelRestoreE2ETest, AWindowKeptForLaterThatClosesWhileItsProgramRunsIsOfferedAtOnce) {
    Child ostrel;
    const LeftAndRight registered = registeredAlphaAndBeta(ostrel);
    ASSERT_TRUE(registered.saved);
    const Element alpha = registered.left;
    const Element beta = registered.right;
    editSavedRecord(beta, [](nlohmann::json& record) { record["identifiedBy"] = "exclusion"; });

    const std::vector<std::string> restarted = relaunch(ostrel);
    ASSERT_NE(std::ranges::find(restarted, restoreLine(2, 1, beta,
                                                       "kept for later — identified by exclusion — not restored "
                                                       "automatically")),
              restarted.end())
        << testing::PrintToString(restarted);
    // Past the save that follows the launch's snapshot a second later.
    const auto offered = [&] { return !startingWith(messages(), "RESTORE CANDIDATES: ").empty(); };
    ASSERT_FALSE(pivora::eventually(offered, std::chrono::milliseconds(2500))) << readFile(logFile());

    command("close Beta");
    EXPECT_TRUE(pivora::eventually(offered, std::chrono::seconds(5))) << readFile(logFile());
    EXPECT_TRUE(eventuallySaved([&](const SavedRegistrations& document) {
        return document.slots.size() == 1 && windowNumbers(document.slots[0]) == std::vector{alpha.window};
    })) << readFile(defaultsFile());
    EXPECT_TRUE(alive(ostrel));
}

// The process starts saved are compared in a form that no clock step moves: when the boot's
// start had to be computed again after a step (its cached value lost), every window still
// comes back.
TEST_F(OstrelRestoreE2ETest, AClockStepWithTheBootTimeComputedAgainLosesNoWindow) {
    Child ostrel;
    const auto [alpha, beta, saved] = registeredAlphaAndBeta(ostrel);
    ASSERT_TRUE(saved);
    // What a fresh computation gives after the clock went 7.5 s ahead.
    const Path bootTime = stateHome() / "ostrel" / "boot-time";
    std::string bootId;
    double seconds = 0;
    ASSERT_TRUE(std::ifstream(bootTime) >> bootId >> seconds) << bootTime;
    std::ofstream(bootTime) << bootId << " " << std::fixed << seconds + 7.5 << "\n";

    const std::vector<std::string> restarted = relaunch(ostrel);
    EXPECT_EQ(startingWith(restarted, "RESTORE: "),
              (std::vector<std::string>{restoreLine(1, 1, alpha, "restored"), restoreLine(2, 1, beta, "restored"),
                                        "RESTORE: 2 restored, 0 kept for later, 0 dropped"}));
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora
