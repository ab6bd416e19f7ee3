// The real program with a real application that draws its own frame (gnome-calculator's GTK 4
// header bar): under a compositing window manager GTK keeps an invisible shadow inside its X
// window (_GTK_FRAME_EXTENTS). Registered into a slot beside a plain window, what the user
// sees of it must fill the same slot, judged from the server's own geometry and properties.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <string>
#include <vector>

#include "ostrel_fixture.h"
#include "seen_frame.h"

namespace pivora {
namespace {

::testing::AssertionResult fills(const Rect& frame, const Rect& slot) {
    const double gaps[] = {frame.minX() - slot.minX(), frame.minY() - slot.minY(), slot.maxX() - frame.maxX(),
                           slot.maxY() - frame.maxY()};
    for (const double gap : gaps) {
        if (std::abs(gap) > 3) {
            return ::testing::AssertionFailure() << "gaps left, top, right, bottom " << gaps[0] << ", " << gaps[1]
                                                 << ", " << gaps[2] << ", " << gaps[3];
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_F(OstrelE2ETest, AnApplicationThatDrawsItsOwnFrameFillsItsSlotAsThePlainWindowBesideIt) {
    const Child ostrel = launch();
    const Element plain = openAndRegister("Plain 300 200 400 300 title Plain", Side::left, 1);
    const Element other = openAndRegister("Other 700 300 400 300 title Other", Side::right, 1);

    Child calculator;
    ASSERT_EQ(spawnProgram("/usr/bin/gnome-calculator", {{"GDK_BACKEND", "x11"}}, stateFolder_ / "calculator.out",
                           calculator),
              0);
    std::optional<Element> window;
    ASSERT_TRUE(eventually([&] {
        for (const CGWin& each : windowServer_->onScreen()) {
            if (each.pid == calculator.pid) window = Element::forWindow(each.pid, std::uint32_t(each.number));
        }
        return window.has_value();
    })) << "gnome-calculator showed no window";
    registerActive(*window, Side::left, 2);
    const auto placements = [&] { return startingWith(messages(), "PLACEMENT "); };
    ASSERT_TRUE(eventually([&] { return placements().size() == 3; })) << readFile(logFile());
    screenshotIfAsked("OSTREL_OWN_FRAME_SHOT");

    const std::optional<Rect> slot = seenFrame(plain.window);
    const std::optional<Rect> seen = seenFrame(window->window);
    ASSERT_TRUE(slot && seen);
    EXPECT_TRUE(fills(*seen, *slot)) << "calculator " << seen->x << "," << seen->y << " " << seen->width << "x"
                                     << seen->height;
    EXPECT_EQ(frameOf(*window), seen) << "the program judges another frame than the one seen";
    for (const std::string& line : placements()) EXPECT_NE(line.find(": OK ("), std::string::npos) << line;

    // The user works in the right slot and shows the left windows in turn.
    focus(other);
    const auto results = [&] { return startingWith(messages(), "RESULT #"); };
    for (int shown = 0; shown < 2; ++shown) {
        const std::size_t before = results().size();
        ASSERT_NO_FATAL_FAILURE(press("ctrl+alt+3"));
        ASSERT_TRUE(eventually([&] { return results().size() == before + 1; })) << readFile(logFile());
    }
    EXPECT_EQ(activeWindow(), other);
    for (const std::string& line : results()) EXPECT_NE(line.find(": PASS"), std::string::npos) << line;
    for (const std::string& message : messages()) EXPECT_EQ(message.find("⚠"), std::string::npos) << message;
    EXPECT_TRUE(fills(*seenFrame(window->window), *slot));

    ::kill(calculator.pid, SIGTERM);
    waitForExit(calculator, std::chrono::seconds(5));
    EXPECT_TRUE(alive(ostrel));
    if (HasFailure()) std::fprintf(stderr, "%s\n", readFile(logFile()).c_str());
}

}  // namespace
}  // namespace pivora
