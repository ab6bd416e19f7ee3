// The real program on a desktop without any panel or dock (no tray host): once the last
// window has closed the window list is empty, a desktop like any other, and the saves go on;
// a panel that comes later moves the palette's first place below it.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ostrel_fixture.h"
#include "persistence/saved_registrations.h"
#include "support/log_lines.h"

namespace pivora {
namespace {

using OstrelBareDesktopE2ETest = OstrelE2ETest;

TEST_F(OstrelBareDesktopE2ETest, AfterTheLastWindowClosedANewRegistrationIsSavedAndTheNextLaunchOffersBoth) {
    Child ostrel = launch();
    const Element first = openActive("First 100 100 400 300 title First");
    press("ctrl+alt+1");
    ASSERT_TRUE(eventuallyLogged("REGISTER Left [1] via hotkey: "));
    ASSERT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) {
        return saved.slots.size() == 1 && windowNumbers(saved.slots[0]) == std::vector<std::uint32_t>{first.window};
    })) << readFile(defaultsFile());

    // The desktop has no window left; the closing is saved (kept for two minutes).
    command("close First");
    ASSERT_TRUE(eventuallyLogged("PRUNE Left: window gone — "));
    EXPECT_TRUE(eventuallySaved([](const SavedRegistrations& saved) {
        return saved.slots.size() == 1 && saved.slots[0].windows.size() == 1 && saved.slots[0].windows[0].goneAt;
    })) << readFile(defaultsFile());

    const Element second = openActive("Second 500 300 400 300 title Second");
    press("ctrl+alt+1");
    ASSERT_TRUE(eventually([&] { return startingWith(messages(), "REGISTER Left [").size() == 2; }))
        << readFile(logFile());
    EXPECT_TRUE(eventuallySaved([&](const SavedRegistrations& saved) {
        return saved.slots.size() == 1 &&
               windowNumbers(saved.slots[0]) == std::vector<std::uint32_t>{first.window, second.window};
    })) << readFile(defaultsFile());
    ASSERT_NO_FATAL_FAILURE(stop(ostrel));

    // Started again on a desktop without windows: both are gone, not kept for a later launch.
    command("close Second");
    ostrel = launch();
    EXPECT_TRUE(eventuallyLogged("RESTORE: 0 restored, 0 kept for later, 2 dropped"));
    EXPECT_TRUE(eventuallyLogged("RESTORE CANDIDATES: 2 kept for "));
    for (const std::string& message : messages()) EXPECT_EQ(message.find("unavailable"), std::string::npos) << message;
    EXPECT_TRUE(alive(ostrel));
}

// A palette placed before any panel existed stayed over the panel once one came.
TEST_F(OstrelBareDesktopE2ETest, APanelThatComesLaterMovesThePalettesFirstPlaceBelowIt) {
    presetDefaults({{"monitorPaletteMode", "shown"}});
    const Child ostrel = launch();
    // 16 points inside the top-right corner of the work area; the palette is the program's only
    // managed window.
    const auto placedBelow = [&](double top) {
        return eventually([&] {
            const auto windows = desktop_->windowList().copyWindowInfo(WindowListOption::onScreenOnly);
            return windows && std::ranges::any_of(*windows, [&](const WindowInfo& window) {
                       return window.ownerPid == ostrel.pid && window.bounds &&
                              window.bounds->origin() == Point{1920 - window.bounds->width - 16, top + 16};
                   });
        });
    };
    ASSERT_TRUE(placedBelow(0));

    SpawnedProgram panel;
    ASSERT_EQ(startTrayer(panel), 0);
    EXPECT_TRUE(placedBelow(24)) << "the palette stayed over the panel";
    ::kill(panel.pid, SIGTERM);
    waitForExit(panel, std::chrono::seconds(10));
    EXPECT_TRUE(alive(ostrel));
}

}  // namespace
}  // namespace pivora
