// The simulated desktop: its window-manager quirks, its failure injection, and the
// desktop behaviour the engine's scenario tests rely on.
#include "desktop/sim/sim_desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <thread>

namespace pivora {
namespace {

using namespace std::chrono_literals;

// Checks the simulated desktop through its accessibility calls, process table and window list.
// Tests build a Scene of two applications and three windows, change it through the SimDesktop
// controls or through requests, then read back errors, frames, stacking and recorded requests. Two
// table tests cover single quirks and injected failures, each case on a new Scene; the others
// follow behaviour that takes several steps in order. Delayed effects are reached by advancing the
// virtual clock, not by waiting.
constexpr std::int32_t filesPid = 100;
constexpr std::int32_t mailPid = 200;

// "Files" has one window at the back; "Mail" two in front of it.
struct Scene {
    // Each new window lands in front of the earlier ones, so the order from the front is mail2,
    // mail, files, with files at index 2. The title is overwritten after the caller's spec
    // arrives: a test can vary quirks, frame or minimum size but still gets "Plan". Both Mail
    // windows start at x 400, which leaves the left part of an 800 wide Files window at x 0
    // uncovered for hit tests.
    explicit Scene(SimWindowSpec filesSpec = {}) {
        sim.addProcess({.pid = filesPid, .startTime = 1000, .name = "Files"});
        sim.addProcess({.pid = mailPid, .name = "Mail"});
        filesSpec.title = "Plan";
        files = sim.addWindow(filesPid, filesSpec);
        filesElement = sim.windowElement(files);
        mail = sim.addWindow(mailPid, {.title = "Inbox", .frame = {400, 0, 800, 600}});
        mail2 = sim.addWindow(mailPid, {.title = "Draft", .frame = {400, 300, 800, 600}});
    }

    Accessibility& ax() { return sim.accessibility(); }
    // Asks the model anew on each call, so after renewElement it gives the new element, while an
    // Element saved earlier stays the old one.
    Element element(std::uint32_t number) { return sim.windowElement(number); }
    // The window must still exist, because the lookup result is dereferenced unchecked.
    Rect frame(std::uint32_t number) { return sim.window(number)->frame; }
    // Index 0 is the front. A number that is not in the stack gives the stack's size, so with
    // Files closed and two windows left it would give 2, the same as at the back.
    std::size_t stackIndex(std::uint32_t number) {
        const auto order = sim.stacking();
        return std::size_t(std::find(order.begin(), order.end(), number) - order.begin());
    }
    // Writes text only when the value read is a string; otherwise the caller's text keeps its
    // earlier content.
    AXError title(const Element& window, std::string& text) {
        AttributeValue value;
        const AXError error = ax().copyAttribute(window, Attribute::title, value);
        if (const auto* read = std::get_if<std::string>(&value)) text = *read;
        return error;
    }

    SimDesktop sim;
    std::uint32_t files = 0;
    Element filesElement;  // as first created
    std::uint32_t mail = 0;
    std::uint32_t mail2 = 0;
};

// This and the two helpers below share one signature, so the quirk table can hold them as plain
// function pointers.
AXError raise(Accessibility& ax, const Element& window) { return ax.performAction(window, Action::raise); }
AXError moveTo100x50(Accessibility& ax, const Element& window) {
    return ax.setAttribute(window, Attribute::position, Point{100, 50});
}
AXError sizeTo400x300(Accessibility& ax, const Element& window) {
    return ax.setAttribute(window, Attribute::size, Size{400, 300});
}

TEST(SimQuirks, EachQuirkShapesWhatARequestDoes) {
    using Request = AXError (*)(Accessibility&, const Element&);
    using Refusal = SimQuirks::MoveRefusal;
    // clang-format off
    struct Case {
        const char* name;
        SimQuirks quirks;
        // The limit applies to width and height separately: asking for 400 by 300 with a minimum
        // of 500 by 250 gives 500 by 300.
        Size minimumSize;
        Request request;
        AXError result;
        // The frame expected afterwards, which can differ from the one asked for even when the
        // result is success: a move to 100, 50 with an offset of 4, -2 ends at 104, 48.
        Rect frame;
        std::size_t stackIndex;  // 2 = still at the back
    } const cases[] = {
        {"raise reaches the top",        {}, {}, raise, AXError::success, {0, 0, 800, 600}, 0},
        {"raise lands second",           {.raiseLandsSecond = true}, {}, raise, AXError::success, {0, 0, 800, 600}, 1},
        {"move lands where asked",       {}, {}, moveTo100x50, AXError::success, {100, 50, 800, 600}, 2},
        {"move lands off",               {.moveOffset = {4, -2}}, {}, moveTo100x50, AXError::success, {104, 48, 800, 600}, 2},
        {"refused move fails",           {.refuseMove = Refusal::fails}, {}, moveTo100x50, AXError::cannotComplete, {0, 0, 800, 600}, 2},
        {"refused move has no effect",   {.refuseMove = Refusal::noEffect}, {}, moveTo100x50, AXError::success, {0, 0, 800, 600}, 2},
        {"refused move still sizes",     {.refuseMove = Refusal::fails}, {}, sizeTo400x300, AXError::success, {0, 0, 400, 300}, 2},
        {"size above the minimum",       {}, {300, 200}, sizeTo400x300, AXError::success, {0, 0, 400, 300}, 2},
        {"size below the minimum",       {}, {500, 250}, sizeTo400x300, AXError::success, {0, 0, 500, 300}, 2},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scene for each case keeps one quirk's effects out of the next. The spec's frame is
        // left at its default, which the table expects to be 0, 0, 800, 600.
        Scene scene({.minimumSize = c.minimumSize, .quirks = c.quirks});
        EXPECT_EQ(c.request(scene.ax(), scene.element(scene.files)), c.result);
        EXPECT_EQ(scene.frame(scene.files), c.frame);
        EXPECT_EQ(scene.stackIndex(scene.files), c.stackIndex);
    }
}

TEST(SimQuirks, RaiseLandingSecondLeavesTheFrontWindowInFront) {
    Scene scene({.quirks = {.raiseLandsSecond = true}});
    // This raise is the user's and is not subject to the quirk, so Files is at index 0 before the
    // request. The request must then leave it there and not push it down to second place.
    scene.sim.raise(scene.files);
    EXPECT_EQ(raise(scene.ax(), scene.element(scene.files)), AXError::success);
    EXPECT_EQ(scene.stackIndex(scene.files), 0u);
}

TEST(SimQuirks, LateEffectsWaitForVirtualTime) {
    Scene scene({.quirks = {.moveOffset = {1, 1}, .lateBy = 100ms}});
    const Element files = scene.element(scene.files);
    EXPECT_EQ(moveTo100x50(scene.ax(), files), AXError::success);
    EXPECT_EQ(raise(scene.ax(), files), AXError::success);
    // One millisecond short of the 100 ms delay, both requests have already returned success but
    // neither the frame nor the stacking has changed.
    scene.sim.virtualClock().advance(99ms);
    EXPECT_EQ(scene.frame(scene.files), (Rect{0, 0, 800, 600}));
    EXPECT_EQ(scene.stackIndex(scene.files), 2u);
    scene.sim.virtualClock().advance(1ms);
    // The offset still applies to a late move: 100 + 1 and 50 + 1 give 101, 51.
    EXPECT_EQ(scene.frame(scene.files), (Rect{101, 51, 800, 600}));
    EXPECT_EQ(scene.stackIndex(scene.files), 0u);
}

TEST(SimQuirks, LateEffectOnAWindowClosedMeanwhileDoesNothing) {
    Scene scene({.quirks = {.lateBy = 100ms}});
    EXPECT_EQ(raise(scene.ax(), scene.element(scene.files)), AXError::success);
    scene.sim.close(scene.files);
    // The raise falls due here for a window that is gone. It must neither fail nor put the number
    // back in the stack.
    scene.sim.virtualClock().advance(100ms);
    EXPECT_EQ(scene.sim.stacking(), (std::vector<std::uint32_t>{scene.mail2, scene.mail}));
}

TEST(SimFailures, EachInjectedFailureDoesWhatItSays) {
    // clang-format off
    struct Case {
        const char* name;
        // Puts the failure in place on a new scene before the check runs; some checks then lift it
        // again to see normal answers return.
        std::function<void(Scene&)> inject;
        std::function<void(Scene&)> check;
    } const cases[] = {
        {"application does not answer",
         [](Scene& s) { s.sim.setAnswering(filesPid, false); },
         [](Scene& s) {
             const Element files = s.element(s.files);
             std::string text;
             AttributeValue value;
             EXPECT_EQ(s.title(files, text), AXError::cannotComplete);
             // The application's own element is silent too, not just its windows.
             EXPECT_EQ(s.ax().copyAttribute(Element::application(filesPid), Attribute::windows, value), AXError::cannotComplete);
             EXPECT_EQ(moveTo100x50(s.ax(), files), AXError::cannotComplete);
             EXPECT_EQ(raise(s.ax(), files), AXError::cannotComplete);
             // Zero means that no observer was registered.
             EXPECT_EQ(s.ax().observeDestroyed(files, [](const Element&) {}), 0u);
             // Silence is set per process, so Mail still answers.
             EXPECT_EQ(s.title(s.element(s.mail), text), AXError::success);
         }},
        {"not trusted",
         [](Scene& s) { s.sim.setTrusted(false); },
         [](Scene& s) {
             std::string text;
             Element at;
             EXPECT_FALSE(s.ax().isTrusted());
             EXPECT_EQ(s.title(s.element(s.files), text), AXError::apiDisabled);
             EXPECT_EQ(s.ax().elementAtPosition({10, 10}, at), AXError::apiDisabled);
             // A window number has no error code of its own, so lack of trust shows as an empty
             // result.
             EXPECT_EQ(s.ax().windowNumber(s.element(s.files)), std::nullopt);
         }},
        {"process exited",
         [](Scene& s) { s.sim.exitProcess(filesPid); },
         [](Scene& s) {
             std::string text;
             // ESRCH is the errno value for a pid with no process.
             EXPECT_EQ(s.sim.processes().signalZero(filesPid), ESRCH);
             EXPECT_EQ(s.sim.processes().startTime(filesPid), std::nullopt);
             EXPECT_EQ(s.sim.processes().application(filesPid), std::nullopt);
             // Uses the element saved when the scene was built, since the window it stood for went
             // away with its process.
             EXPECT_EQ(s.title(s.filesElement, text), AXError::invalidElement);
             // Only the two Mail windows are left.
             EXPECT_EQ(s.sim.windowList().copyWindowInfo(WindowListOption::all)->size(), 2u);
         }},
        {"pid taken by a new process",
         [](Scene& s) {
             // A pid in use is refused, so the old process has to exit before the number can be
             // taken again.
             EXPECT_FALSE(s.sim.addProcess({.pid = filesPid, .name = "Twin"}));
             s.sim.exitProcess(filesPid);
             EXPECT_TRUE(s.sim.addProcess({.pid = filesPid, .startTime = 2000, .name = "Other"}));
         },
         [](Scene& s) {
             AttributeValue windows;
             EXPECT_EQ(s.sim.processes().signalZero(filesPid), 0);
             EXPECT_EQ(s.sim.processes().startTime(filesPid), 2000);
             EXPECT_EQ(s.sim.processes().application(filesPid)->localizedName, "Other");
             EXPECT_EQ(s.ax().copyAttribute(Element::application(filesPid), Attribute::windows, windows), AXError::success);
             // The new process does not inherit the old one's windows: the read succeeds with an
             // empty list and is not an error.
             EXPECT_EQ(windows, AttributeValue{std::vector<Element>{}});
         }},
        {"signal 0 answer forced",
         [](Scene& s) { s.sim.setSignalZeroResult(filesPid, EPERM); s.sim.setSignalZeroResult(999, EPERM); },
         [](Scene& s) {
             // EPERM means that the process exists but may not be signalled, which a caller has to
             // tell apart from ESRCH.
             EXPECT_EQ(s.sim.processes().signalZero(filesPid), EPERM);
             // No process has pid 999, so the forced answer also works for pids the model does not
             // know.
             EXPECT_EQ(s.sim.processes().signalZero(999), EPERM);
             // An empty value lifts the forced answer, and the live process gives 0 again.
             s.sim.setSignalZeroResult(filesPid, std::nullopt);
             EXPECT_EQ(s.sim.processes().signalZero(filesPid), 0);
         }},
        {"process that is no application",
         [](Scene& s) { s.sim.addProcess({.pid = 300, .application = false}); s.sim.addWindow(300, {}); },
         [](Scene& s) {
             // The process is alive, yet it has no application record and cannot be activated,
             // even though it owns a window.
             EXPECT_EQ(s.sim.processes().signalZero(300), 0);
             EXPECT_EQ(s.sim.processes().application(300), std::nullopt);
             EXPECT_EQ(s.sim.processes().activateFrontWindow(300), ProcessStatus::processNotFound);
         }},
        {"start time unreadable",
         [](Scene& s) { s.sim.addProcess({.pid = 301, .startTime = std::nullopt}); },
         [](Scene& s) {
             // An empty start time does not mean that the process is gone; signal 0 still finds
             // it.
             EXPECT_EQ(s.sim.processes().signalZero(301), 0);
             EXPECT_EQ(s.sim.processes().startTime(301), std::nullopt);
         }},
        {"stale element",
         [](Scene&) {},
         [](Scene& s) {
             const Element old = s.element(s.files);
             // The window stays open and keeps its number, but only the new element reaches it.
             const Element renewed = s.sim.renewElement(s.files);
             std::string text;
             EXPECT_NE(renewed, old);
             EXPECT_EQ(s.title(old, text), AXError::invalidElement);
             EXPECT_EQ(s.ax().windowNumber(old), std::nullopt);
             EXPECT_EQ(s.title(renewed, text), AXError::success);
             EXPECT_EQ(text, "Plan");
             EXPECT_EQ(s.ax().windowNumber(renewed), s.files);
         }},
        {"window numbers hidden",
         [](Scene& s) { s.sim.setWindowNumbersHidden(true); },
         [](Scene& s) {
             EXPECT_EQ(s.ax().windowNumber(s.element(s.files)), std::nullopt);
             // The list still carries numbers when the accessibility side hides them. It runs
             // front to back, so Files is its last entry.
             EXPECT_EQ(s.sim.windowList().copyWindowInfo(WindowListOption::onScreenOnly)->back().number, s.files);
         }},
        {"window list unavailable",
         [](Scene& s) { s.sim.setWindowListAvailable(false); },
         [](Scene& s) { EXPECT_EQ(s.sim.windowList().copyWindowInfo(WindowListOption::all), std::nullopt); }},
        {"read failed and overridden",
         [](Scene& s) {
             s.sim.failRead(s.element(s.files), Attribute::title, AXError::failure);
             // A role is normally a string; the override makes the read succeed with a bool, so
             // callers can be tested against a value of the wrong type.
             s.sim.overrideRead(s.element(s.files), Attribute::role, true);
         },
         [](Scene& s) {
             std::string text;
             AttributeValue role;
             EXPECT_EQ(s.title(s.element(s.files), text), AXError::failure);
             EXPECT_EQ(s.ax().copyAttribute(s.element(s.files), Attribute::role, role), AXError::success);
             EXPECT_EQ(role, AttributeValue{true});
             // The failure belongs to one element and one attribute, so the title of a Mail window
             // still reads normally.
             EXPECT_EQ(s.title(s.element(s.mail), text), AXError::success);
             // Clearing the failed read brings the real title back.
             s.sim.clearRead(s.element(s.files), Attribute::title);
             EXPECT_EQ(s.title(s.element(s.files), text), AXError::success);
         }},
        {"only minimised windows",
         [](Scene& s) { s.sim.setMinimized(s.files, true); },
         [](Scene& s) {
             // A minimised window does not count as a front window. Activation reports noWindow
             // and leaves no window active, as at the start.
             EXPECT_EQ(s.sim.processes().activateFrontWindow(filesPid), ProcessStatus::noWindow);
             EXPECT_EQ(s.sim.activeWindow(), std::nullopt);
         }},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own scene, so no injected failure carries over to the next.
        Scene scene;
        c.inject(scene);
        c.check(scene);
    }
}

TEST(SimDesktop, DestroyedObserversRunOnceOnTheClosingThreadOutsideTheLock) {
    Scene scene;
    std::vector<Element> destroyed;
    std::thread::id ranOn;
    const auto observer = [&](const Element& element) {
        // The vector and thread id need no lock, because the observer is expected to run on this
        // thread, inside the call that closes the window.
        destroyed.push_back(element);
        ranOn = std::this_thread::get_id();
        scene.sim.stacking();  // would deadlock if the model were still locked
    };
    const Element files = scene.element(scene.files);
    const Element mail = scene.element(scene.mail);
    ASSERT_NE(scene.ax().observeDestroyed(files, observer), 0u);
    // Registered and removed at once. If the removal had no effect, the close below would record
    // Files twice.
    scene.ax().removeObserver(scene.ax().observeDestroyed(files, observer));
    ASSERT_NE(scene.ax().observeDestroyed(mail, observer), 0u);
    ASSERT_NE(scene.ax().observeDestroyed(scene.element(scene.mail2), observer), 0u);
    scene.sim.renewElement(scene.mail2);  // a stale element's observer never fires

    scene.sim.close(scene.files);
    // The second close finds no window and must not run the observer again.
    scene.sim.close(scene.files);
    EXPECT_EQ(destroyed, std::vector<Element>{files});
    EXPECT_EQ(ranOn, std::this_thread::get_id());

    scene.sim.exitProcess(mailPid);
    // Process exit closes both Mail windows, but only mail is added: the observer on mail2 was
    // bound to the element that renewElement replaced.
    EXPECT_EQ(destroyed, (std::vector<Element>{files, mail}));
}

TEST(SimDesktop, ActivationFollowsTheWindowManager) {
    Scene scene;
    const Element files = scene.element(scene.files);
    const Element filesApp = Element::application(filesPid);
    // Turns any failed read into an empty optional, so a missing value and a wrong one can be
    // checked by the same comparison.
    const auto read = [&](const Element& element, Attribute attribute) {
        AttributeValue value;
        return scene.ax().copyAttribute(element, attribute, value) == AXError::success ? std::optional(value)
                                                                                       : std::nullopt;
    };
    // Adding windows activates none of them, so at the start the application has no focused window
    // to give.
    EXPECT_EQ(read(filesApp, Attribute::focusedWindow), std::nullopt);

    scene.sim.activate(scene.files);
    // One activation must show up consistently in the model, the stacking, the process table and
    // the attributes of the window, the application and the system-wide element.
    EXPECT_EQ(scene.sim.activeWindow(), scene.files);
    EXPECT_EQ(scene.stackIndex(scene.files), 0u);
    EXPECT_EQ(scene.sim.processes().frontmostApplication(), filesPid);
    EXPECT_EQ(read(files, Attribute::focused), AttributeValue{true});
    EXPECT_EQ(read(files, Attribute::main), AttributeValue{true});
    EXPECT_EQ(read(filesApp, Attribute::focusedWindow), AttributeValue{files});
    EXPECT_EQ(read(filesApp, Attribute::frontmost), AttributeValue{true});
    EXPECT_EQ(read(Element::systemWide(), Attribute::focusedApplication), AttributeValue{filesApp});
    EXPECT_EQ(read(Element::systemWide(), Attribute::focusedUIElement), AttributeValue{files});

    // Making a background application's window its main one does not activate it.
    const Element mail = scene.element(scene.mail);
    EXPECT_EQ(scene.ax().setAttribute(mail, Attribute::main, true), AXError::success);
    // The main window is remembered for each application apart from the active one, so Files stays
    // active here.
    EXPECT_EQ(scene.sim.activeWindow(), scene.files);
    EXPECT_EQ(read(Element::application(mailPid), Attribute::mainWindow), AttributeValue{mail});

    // Bringing it forward activates that window, though another of its windows is in front.
    EXPECT_EQ(scene.ax().setAttribute(Element::application(mailPid), Attribute::frontmost, true), AXError::success);
    // The choice follows the main window set above; by stacking alone it would have been mail2.
    EXPECT_EQ(scene.sim.activeWindow(), scene.mail);
    EXPECT_EQ(read(filesApp, Attribute::frontmost), AttributeValue{false});

    // Front-window activation takes the front visible window, skipping a minimised one.
    scene.sim.setMinimized(scene.mail, true);
    // Minimising the active window leaves none active; the focus does not pass to another window
    // by itself.
    EXPECT_EQ(scene.sim.activeWindow(), std::nullopt);
    EXPECT_EQ(scene.sim.processes().activateFrontWindow(mailPid), ProcessStatus::ok);
    EXPECT_EQ(scene.sim.activeWindow(), scene.mail2);
}

TEST(SimDesktop, AttributesActionsAndHitTests) {
    Scene scene({.subrole = "AXDialog", .frame = {0, 0, 800, 600}, .fullScreen = true});
    const Element files = scene.element(scene.files);
    const auto read = [&](const Element& element, Attribute attribute) {
        AttributeValue value;
        // The error is not returned here, so a failed read can show only as a value that does not
        // match.
        scene.ax().copyAttribute(element, attribute, value);
        return value;
    };
    EXPECT_EQ(read(files, Attribute::role), AttributeValue{std::string("AXWindow")});
    EXPECT_EQ(read(files, Attribute::subrole), AttributeValue{std::string("AXDialog")});
    EXPECT_EQ(read(files, Attribute::title), AttributeValue{std::string("Plan")});
    EXPECT_EQ(read(files, Attribute::position), (AttributeValue{Point{0, 0}}));
    EXPECT_EQ(read(files, Attribute::size), (AttributeValue{Size{800, 600}}));
    EXPECT_EQ(read(files, Attribute::fullScreen), AttributeValue{true});
    EXPECT_EQ(read(files, Attribute::minimized), AttributeValue{false});
    // For an application element the title is the process name, not the title of one of its
    // windows.
    EXPECT_EQ(read(Element::application(filesPid), Attribute::title), AttributeValue{std::string("Files")});
    EXPECT_EQ(read(Element::application(mailPid), Attribute::windows),
              (AttributeValue{std::vector<Element>{scene.element(scene.mail2), scene.element(scene.mail)}}));

    AttributeValue unused;
    // The four refusals differ: an attribute that windows do not have, a value of the wrong type,
    // a right-typed value for an attribute that cannot be set, and an action on an element that
    // does not offer it.
    EXPECT_EQ(scene.ax().copyAttribute(files, Attribute::windows, unused), AXError::attributeUnsupported);
    EXPECT_EQ(scene.ax().setAttribute(files, Attribute::position, Size{1, 1}), AXError::illegalArgument);
    EXPECT_EQ(scene.ax().setAttribute(files, Attribute::title, std::string("x")), AXError::attributeUnsupported);
    EXPECT_EQ(scene.ax().performAction(Element::application(filesPid), Action::raise), AXError::actionUnsupported);
    EXPECT_EQ(scene.ax().setAttribute(files, Attribute::minimized, true), AXError::success);
    EXPECT_EQ(read(files, Attribute::minimized), AttributeValue{true});

    // The hit test takes the front visible window at the point.
    Element at;
    // The point 500, 100 lies inside mail, which spans y 0 to 600, but above mail2, which starts
    // at y 300. Mail is therefore the answer although mail2 is stacked in front of it.
    EXPECT_EQ(scene.ax().elementAtPosition({500, 100}, at), AXError::success);
    EXPECT_EQ(at, scene.element(scene.mail));
    EXPECT_EQ(scene.ax().elementAtPosition({100, 100}, at), AXError::noValue);  // only the minimised window there
}

TEST(SimDesktop, WindowListIsFrontToBackWithHigherLayersInFront) {
    Scene scene;
    const std::uint32_t panel =
        scene.sim.addWindow(mailPid, {.frame = {0, 0, 100, 100}, .layer = WindowLayer::above, .alpha = 0.5});
    // Joins the stack like other windows but must be missing from the on-screen list.
    const std::uint32_t hidden = scene.sim.addWindow(mailPid, {.onScreen = false});
    scene.sim.setMinimized(scene.mail, true);
    // Brings Files above the other windows of its layer, though still below the panel, which sits
    // in a higher one.
    raise(scene.ax(), scene.element(scene.files));

    const auto numbers = [&](WindowListOption option) {
        std::vector<std::uint32_t> listed;
        // The list is held in a variable so that it outlives the loop over its entries.
        const auto list = scene.sim.windowList().copyWindowInfo(option);
        for (const WindowInfo& info : *list) listed.push_back(std::uint32_t(*info.number));
        return listed;
    };
    // Leaves out both the hidden window and the minimised one; the full list below keeps them at
    // their places in the stack.
    EXPECT_EQ(numbers(WindowListOption::onScreenOnly), (std::vector<std::uint32_t>{panel, scene.files, scene.mail2}));
    EXPECT_EQ(numbers(WindowListOption::all),
              (std::vector<std::uint32_t>{panel, scene.files, hidden, scene.mail2, scene.mail}));
    // Taken as a copy, because the list itself is a temporary that ends with this statement.
    const WindowInfo front = scene.sim.windowList().copyWindowInfo(WindowListOption::all)->front();
    EXPECT_EQ(front.ownerPid, mailPid);
    EXPECT_EQ(front.layer, WindowLayer::above);
    EXPECT_EQ(front.bounds, (Rect{0, 0, 100, 100}));
    EXPECT_EQ(front.alpha, 0.5);
}

TEST(SimDesktop, RecordsRequestsInOrderUntilCleared) {
    Scene scene({.quirks = {.refuseMove = SimQuirks::MoveRefusal::fails}});
    const Element files = scene.element(scene.files);
    // This move is refused by the quirk, yet it must still appear in the record, with the position
    // asked for and not the one reached.
    moveTo100x50(scene.ax(), files);
    sizeTo400x300(scene.ax(), files);
    raise(scene.ax(), files);
    scene.sim.processes().activateFrontWindow(filesPid);
    scene.sim.raise(scene.mail);  // the user's doing, not a request
    // The order matches the calls above, and the raise of Mail is absent. An activation is
    // recorded by pid, the others by window number.
    EXPECT_EQ(
        scene.sim.requests(),
        (std::vector<SimRequest>{SimRequest::move(scene.files, {100, 50}), SimRequest::resize(scene.files, {400, 300}),
                                 SimRequest::raise(scene.files), SimRequest::activate(filesPid)}));
    scene.sim.clearRequests();
    EXPECT_TRUE(scene.sim.requests().empty());
}

}  // namespace
}  // namespace pivora
