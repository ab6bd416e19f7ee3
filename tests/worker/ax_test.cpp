// The typed attribute readers and the registrable-window test, on the simulated desktop.
#include "worker/ax.h"

#include <gtest/gtest.h>

#include <functional>

#include "desktop/sim/sim_desktop.h"
#include "log/log_redactor.h"

namespace pivora {
namespace {

// Checks the typed readers of AX, their link to the title redactor, and the reasons for rejecting
// a window, all against a simulated desktop. The fixture tests share one healthy window and read
// it directly. The two table tests build a new desktop for each row, disturb it or shape its
// window, and compare what AX then reports.
constexpr std::int32_t pid = 100;

class AXReaders : public ::testing::Test {
protected:
    AXReaders() {
        sim.addProcess({.pid = pid, .name = "Files"});
        number = sim.addWindow(pid, {.title = "Quarterly plan", .frame = {10, 20, 800, 600}});
        window = sim.windowElement(number);
    }

    // Declaration order matters: ax is built from sim and redactor, so both must come before it.
    SimDesktop sim;
    LogRedactor redactor{16};
    AX ax{sim.accessibility(), redactor};
    std::uint32_t number = 0;
    Element window;
    const Element app = Element::application(pid);
};

TEST_F(AXReaders, ReadEachKindOfValue) {
    // Gives the application a focused window; without this the focusedWindow read below has no
    // value, as the "element has no value" row of the failure table expects.
    sim.activate(number);
    EXPECT_EQ(ax.string(window, Attribute::role), "AXWindow");
    EXPECT_EQ(ax.boolean(window, Attribute::minimized), false);
    EXPECT_EQ(ax.element(app, Attribute::focusedWindow), window);
    EXPECT_EQ(ax.elements(app, Attribute::windows), std::vector<Element>{window});
    // The frame is put together from two attributes, position 10,20 and size 800x600; the failure
    // table shows that losing either one loses the whole frame.
    EXPECT_EQ(ax.frame(window), (Rect{10, 20, 800, 600}));
}

// Each row names one disturbance and the reader that must then give nothing. Wrong types count
// like failed reads: a Size{1, 2} stored as the position must not pass for a point, although its
// numbers would fit.
TEST(AXReaderFailures, GiveNothingWhenTheReadFailsOrHasAnotherType) {
    const Element app = Element::application(pid);
    using Inject = std::function<void(SimDesktop&, const Element& window)>;
    using ReadsNothing = std::function<bool(const AX&, const Element& window)>;
    const ReadsNothing noText = [](const AX& ax, const Element& w) { return !ax.string(w, Attribute::title); };
    const ReadsNothing noBoolean = [](const AX& ax, const Element& w) { return !ax.boolean(w, Attribute::minimized); };
    const ReadsNothing noElement = [&](const AX& ax, const Element&) {
        return !ax.element(app, Attribute::focusedWindow);
    };
    const ReadsNothing noElements = [&](const AX& ax, const Element&) {
        // This reader returns a plain vector, so a failed read shows as an empty list and looks
        // the same as an application without windows.
        return ax.elements(app, Attribute::windows).empty();
    };
    const ReadsNothing noFrame = [](const AX& ax, const Element& w) { return !ax.frame(w); };
    // clang-format off
    struct Case {
        const char* name;
        Inject inject;
        ReadsNothing readsNothing;
    } const cases[] = {
        {"text unreadable",       [](SimDesktop& s, const Element& w) { s.failRead(w, Attribute::title, AXError::noValue); }, noText},
        {"text is a bool",        [](SimDesktop& s, const Element& w) { s.overrideRead(w, Attribute::title, true); }, noText},
        {"bool unreadable",       [](SimDesktop& s, const Element& w) { s.failRead(w, Attribute::minimized, AXError::failure); }, noBoolean},
        {"bool is text",          [](SimDesktop& s, const Element& w) { s.overrideRead(w, Attribute::minimized, std::string("yes")); }, noBoolean},
        {"element has no value",  [](SimDesktop&, const Element&) {}, noElement},
        {"element is a list",     [&](SimDesktop& s, const Element& w) { s.overrideRead(app, Attribute::focusedWindow, std::vector<Element>{w}); }, noElement},
        {"list unreadable",       [&](SimDesktop& s, const Element&) { s.failRead(app, Attribute::windows, AXError::cannotComplete); }, noElements},
        {"list is one element",   [&](SimDesktop& s, const Element& w) { s.overrideRead(app, Attribute::windows, w); }, noElements},
        {"position without size", [](SimDesktop& s, const Element& w) { s.failRead(w, Attribute::size, AXError::noValue); }, noFrame},
        {"size without position", [](SimDesktop& s, const Element& w) { s.failRead(w, Attribute::position, AXError::noValue); }, noFrame},
        {"position is a size",    [](SimDesktop& s, const Element& w) { s.overrideRead(w, Attribute::position, Size{1, 2}); }, noFrame},
        {"size is a point",       [](SimDesktop& s, const Element& w) { s.overrideRead(w, Attribute::size, Point{1, 2}); }, noFrame},
        {"stale element",         [](SimDesktop& s, const Element&) { s.renewElement(1001); }, noFrame},
        {"window destroyed",      [](SimDesktop& s, const Element&) { s.close(1001); }, noText},
        {"app does not answer",   [](SimDesktop& s, const Element&) { s.setAnswering(pid, false); }, noElements},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDesktop sim;
        sim.addProcess({.pid = pid});
        // The number is fixed at 1001 so that the "stale element" and "window destroyed" rows can
        // name the window. The element is fetched before the injection, so those rows read through
        // a handle obtained earlier.
        const Element window = sim.windowElement(sim.addWindow(pid, {.number = 1001, .title = "Plan"}));
        LogRedactor redactor{4};
        const AX ax{sim.accessibility(), redactor};
        c.inject(sim, window);
        EXPECT_TRUE(c.readsNothing(ax, window));
    }
}

TEST_F(AXReaders, TitleReadsAreRegisteredWithTheRedactor) {
    // This read is what makes the title known to the redactor, so it has to come before sanitize;
    // an ASSERT stops the test here if it fails.
    ASSERT_EQ(ax.string(window, Attribute::title), "Quarterly plan");
    EXPECT_EQ(redactor.sanitize("SWITCH — Quarterly plan"), "SWITCH — ‹title›");
}

TEST_F(AXReaders, OtherTextAttributesAreNotRegistered) {
    // The title is made equal to the role text but is never read through ax. Reading the role
    // returns the same word, so if roles were registered too, the line below would come back with
    // the word replaced.
    sim.retitle(number, "AXWindow");
    ASSERT_EQ(ax.string(window, Attribute::role), "AXWindow");
    EXPECT_EQ(redactor.sanitize("x — AXWindow"), "x — AXWindow");
}

// Rows with two grounds for rejection fix the order: a sheet that is also a dialog reports its
// role, and a full-screen window that is also minimised reports full screen. An unreadable role or
// subrole rejects the window and shows as "?", whereas an unreadable flag counts as false and lets
// the later checks decide.
TEST(RejectReason, NamesTheFirstReasonInOrder) {
    struct Case {
        const char* name;
        SimWindowSpec spec;
        std::optional<Attribute> unreadable;  // attribute whose read fails, or none
        // Empty when the window is acceptable; otherwise the exact text expected.
        std::optional<std::string> reason;
    } const cases[] = {
        {"standard window", {}, std::nullopt, std::nullopt},
        {"sheet", {.role = "AXSheet"}, std::nullopt, "role=AXSheet"},
        {"no readable role", {}, Attribute::role, "role=?"},
        {"dialog", {.subrole = "AXDialog"}, std::nullopt, "subrole=AXDialog (panel/sheet/dialog excluded)"},
        {"no readable subrole", {}, Attribute::subrole, "subrole=? (panel/sheet/dialog excluded)"},
        {"sheet that is also a dialog", {.role = "AXSheet", .subrole = "AXDialog"}, std::nullopt, "role=AXSheet"},
        {"full screen and minimised",
         {.minimized = true, .fullScreen = true},
         std::nullopt,
         "fullscreen window excluded"},
        {"minimised", {.minimized = true}, std::nullopt, "minimized"},
        {"unreadable full-screen flag counts as false", {.minimized = true}, Attribute::fullScreen, "minimized"},
        {"unreadable minimised flag counts as false", {}, Attribute::minimized, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimDesktop sim;
        sim.addProcess({.pid = pid});
        const Element window = sim.windowElement(sim.addWindow(pid, c.spec));
        // The failure is tied to an element, so the window must exist first.
        if (c.unreadable) sim.failRead(window, *c.unreadable, AXError::noValue);
        LogRedactor redactor{4};
        EXPECT_EQ(AX(sim.accessibility(), redactor).rejectReason(window), c.reason);
    }
}

}  // namespace
}  // namespace pivora
