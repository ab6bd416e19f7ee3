// The typed attribute readers and the registrable-window test, on the simulated desktop.
#include "platform/ax.h"

#include <gtest/gtest.h>

#include <functional>

#include "desktop/sim/sim_desktop.h"
#include "log/log_redactor.h"

namespace pivora {
namespace {

// Shared by the fixture and the standalone tests, so that Element::application(pid) names the same
// process the simulated desktop was given.
constexpr std::int32_t pid = 100;

// One process with one window, read through a real AX. Member order matters: members are built in
// declaration order, and ax takes both sim's accessibility and the redactor, so those two must
// stay above it. The constructor body then fills number and window, which need the finished
// desktop.
class AXReaders : public ::testing::Test {
protected:
    AXReaders() {
        sim.addProcess({.pid = pid, .name = "Files"});
        number = sim.addWindow(pid, {.title = "Quarterly plan", .frame = {10, 20, 800, 600}});
        window = sim.windowElement(number);
    }

    SimDesktop sim;
    LogRedactor redactor{16};
    AX ax{sim.accessibility(), redactor};
    std::uint32_t number = 0;
    Element window;
    const Element app = Element::application(pid);
};

TEST_F(AXReaders, ReadEachKindOfValue) {
    // AXFocusedWindow has a value only once a window is active; without this step the element read
    // below would give nothing.
    sim.activate(number);
    EXPECT_EQ(ax.string(window, "AXRole"), "AXWindow");
    // The comparison with false also proves that the read succeeded, since an empty optional does
    // not equal false.
    EXPECT_EQ(ax.boolean(window, "AXMinimized"), false);
    EXPECT_EQ(ax.element(app, "AXFocusedWindow"), window);
    EXPECT_EQ(ax.elements(app, "AXWindows"), std::vector<Element>{window});
    EXPECT_EQ(ax.frame(window), (Rect{10, 20, 800, 600}));
}

// Each case builds a fresh desktop, breaks one thing on it and expects the matching reader to come
// back empty. A value of the wrong type must count the same as a failed read.
TEST(AXReaderFailures, GiveNothingWhenTheReadFailsOrHasAnotherType) {
    const Element app = Element::application(pid);
    using Inject = std::function<void(SimDesktop&, const Element& window)>;
    using ReadsNothing = std::function<bool(const AX&, const Element& window)>;
    const ReadsNothing noText = [](const AX& ax, const Element& w) { return !ax.string(w, "AXTitle"); };
    // Tests for a missing value, not for a false one: a successful read of an unminimised window
    // gives an optional holding false, which would fail the case.
    const ReadsNothing noBoolean = [](const AX& ax, const Element& w) { return !ax.boolean(w, "AXMinimized"); };
    const ReadsNothing noElement = [&](const AX& ax, const Element&) { return !ax.element(app, "AXFocusedWindow"); };
    // This reader returns a plain list, so failure shows as an empty one. The window added in
    // every case keeps a successful read from looking the same.
    const ReadsNothing noElements = [&](const AX& ax, const Element&) { return ax.elements(app, "AXWindows").empty(); };
    const ReadsNothing noFrame = [](const AX& ax, const Element& w) { return !ax.frame(w); };
    // clang-format off
    struct Case {
        const char* name;
        // May do nothing: in "element has no value" no window was activated, so the focused window
        // is already absent.
        Inject inject;
        ReadsNothing readsNothing;
    } const cases[] = {
        {"text unreadable",       [](SimDesktop& s, const Element& w) { s.failRead(w, "AXTitle", AXError::noValue); }, noText},
        {"text is a bool",        [](SimDesktop& s, const Element& w) { s.overrideRead(w, "AXTitle", true); }, noText},
        {"bool unreadable",       [](SimDesktop& s, const Element& w) { s.failRead(w, "AXMinimized", AXError::failure); }, noBoolean},
        {"bool is text",          [](SimDesktop& s, const Element& w) { s.overrideRead(w, "AXMinimized", std::string("yes")); }, noBoolean},
        {"element has no value",  [](SimDesktop&, const Element&) {}, noElement},
        {"element is a list",     [&](SimDesktop& s, const Element& w) { s.overrideRead(app, "AXFocusedWindow", std::vector<Element>{w}); }, noElement},
        {"list unreadable",       [&](SimDesktop& s, const Element&) { s.failRead(app, "AXWindows", AXError::cannotComplete); }, noElements},
        {"list is one element",   [&](SimDesktop& s, const Element& w) { s.overrideRead(app, "AXWindows", w); }, noElements},
        {"position without size", [](SimDesktop& s, const Element& w) { s.failRead(w, "AXSize", AXError::noValue); }, noFrame},
        {"size without position", [](SimDesktop& s, const Element& w) { s.failRead(w, "AXPosition", AXError::noValue); }, noFrame},
        {"position is a size",    [](SimDesktop& s, const Element& w) { s.overrideRead(w, "AXPosition", Size{1, 2}); }, noFrame},
        {"size is a point",       [](SimDesktop& s, const Element& w) { s.overrideRead(w, "AXSize", Point{1, 2}); }, noFrame},
        {"stale element",         [](SimDesktop& s, const Element&) { s.renewElement(1001); }, noFrame},
        {"window destroyed",      [](SimDesktop& s, const Element&) { s.close(1001); }, noText},
        {"app does not answer",   [](SimDesktop& s, const Element&) { s.setAnswering(pid, false); }, noElements},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDesktop sim;
        sim.addProcess({.pid = pid});
        // The number is fixed at 1001 so that the cases can renew or close the window by number.
        const Element window = sim.windowElement(sim.addWindow(pid, {.number = 1001, .title = "Plan"}));
        LogRedactor redactor{4};
        const AX ax{sim.accessibility(), redactor};
        // Must follow the taking of the element: after renewElement(1001), window still holds the
        // old one, which is what makes it stale.
        c.inject(sim, window);
        EXPECT_TRUE(c.readsNothing(ax, window));
    }
}

TEST_F(AXReaders, TitleReadsAreRegisteredWithTheRedactor) {
    // The read itself registers the title, so it has to come before sanitize.
    ASSERT_EQ(ax.string(window, "AXTitle"), "Quarterly plan");
    EXPECT_EQ(redactor.sanitize("SWITCH — Quarterly plan"), "SWITCH — ‹title›");
}

TEST_F(AXReaders, OtherTextAttributesAreNotRegistered) {
    // The title is made equal to the role but not read here, so a redacted line below could come
    // only from the role read.
    sim.retitle(number, "AXWindow");
    ASSERT_EQ(ax.string(window, "AXRole"), "AXWindow");
    EXPECT_EQ(redactor.sanitize("x — AXWindow"), "x — AXWindow");
}

// The order is role, subrole, full screen, minimised, and the first match wins: a sheet that is
// also a dialog reports only its role. An unreadable role or subrole rejects the window and shows
// as "?", while an unreadable flag lets the later checks go on.
TEST(RejectReason, NamesTheFirstReasonInOrder) {
    struct Case {
        const char* name;
        SimWindowSpec spec;
        const char* unreadable;  // attribute whose read fails, or nullptr
        // Empty means the window can be registered.
        std::optional<std::string> reason;
    } const cases[] = {
        {"standard window", {}, nullptr, std::nullopt},
        {"sheet", {.role = "AXSheet"}, nullptr, "role=AXSheet"},
        {"no readable role", {}, "AXRole", "role=?"},
        {"dialog", {.subrole = "AXDialog"}, nullptr, "subrole=AXDialog (panel/sheet/dialog excluded)"},
        {"no readable subrole", {}, "AXSubrole", "subrole=? (panel/sheet/dialog excluded)"},
        {"sheet that is also a dialog", {.role = "AXSheet", .subrole = "AXDialog"}, nullptr, "role=AXSheet"},
        {"full screen and minimised", {.minimized = true, .fullScreen = true}, nullptr, "fullscreen window excluded"},
        {"minimised", {.minimized = true}, nullptr, "minimized"},
        {"unreadable full-screen flag counts as false", {.minimized = true}, "AXFullScreen", "minimized"},
        {"unreadable minimised flag counts as false", {}, "AXMinimized", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDesktop sim;
        sim.addProcess({.pid = pid});
        const Element window = sim.windowElement(sim.addWindow(pid, c.spec));
        // Applied after the window exists, because the failure is attached to its element.
        if (c.unreadable) sim.failRead(window, c.unreadable, AXError::noValue);
        LogRedactor redactor{4};
        EXPECT_EQ(AX(sim.accessibility(), redactor).rejectReason(window), c.reason);
    }
}

}  // namespace
}  // namespace pivora
