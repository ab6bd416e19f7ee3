// The live facts over the simulated desktop: what is read when the environment is built,
// and what each reader reads when called.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "desktop/sim/sim_desktop.h"
#include "display/display_registry.h"
#include "log/log_redactor.h"
#include "persistence/restore_environment.h"

namespace pivora {
namespace {

constexpr std::int32_t mailPid = 300;
// addWindow() gives this frame to each window it adds, so a different frame in a result comes from
// a later move.
const Rect frame{100, 50, 800, 600};

// The name is copied from m.id, not from the parameter, which has already been moved from.
MonitorInfo monitor(std::string id, bool isMain) {
    MonitorInfo m;
    m.id = std::move(id);
    m.name = m.id;
    m.visibleFrame = Rect{0, 0, 1440, 900};
    m.size = m.visibleFrame->size();
    m.isMain = isMain;
    return m;
}

// GoogleTest builds a new fixture for each test, so windows, exits and hidden numbers set in one
// test do not reach another.
class LiveEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The start time is 10.5 seconds before the launch date, so a reader that mixed up the two
        // would give a visibly different number. A failed assertion here keeps the test body from
        // running.
        ASSERT_TRUE(desktop.addProcess({.pid = mailPid,
                                        .startTime = 1'699'999'990.0,
                                        .name = "Mail",
                                        .bundleIdentifier = "org.example.Mail",
                                        .launchDate = 1'700'000'000.5}));
    }

    // Facts copied at build time reflect the desktop and registry at this call, so a test must
    // arrange those first and make later changes on purpose.
    RestoreEnvironment live() {
        return RestoreEnvironment::live(desktop.accessibility(), desktop.windowList(), desktop.processes(), registry,
                                        redactor);
    }

    std::uint32_t addWindow(SimWindowSpec spec) {
        spec.frame = frame;
        return desktop.addWindow(mailPid, spec);
    }

    // The desktop has to outlive the environments built from it, because their readers go back to
    // it when called.
    SimDesktop desktop;
    DisplayRegistry registry;
    LogRedactor redactor;
};

TEST_F(LiveEnvironmentTest, WindowListIsReadOnceAndAgainOnlyWhenAskedFresh) {
    // Later windows go in front, so the first one added ends up last in the expected lists. The
    // window on the layer above is expected in neither list.
    const std::uint32_t back = addWindow({.minimized = true});
    addWindow({.layer = WindowLayer::above});
    const std::uint32_t unmapped = addWindow({.onScreen = false});
    const std::uint32_t front = addWindow({});
    const RestoreEnvironment env = live();
    const Rect moved{300, 300, 640, 480};
    // Moving the window after the build separates the two reads: cgWindows keeps the old frame and
    // cgWindowsNow() reports the new one.
    desktop.move(front, moved);

    // Every normal-layer window, minimised and unmapped ones included, front first.
    const std::vector<CGWindowFact> built{{front, mailPid, frame}, {unmapped, mailPid, frame}, {back, mailPid, frame}};
    EXPECT_FALSE(env.cgListUnavailable);
    EXPECT_EQ(env.cgWindows, built);
    ASSERT_TRUE(env.cgWindowsNow);
    const std::vector<CGWindowFact> fresh{{front, mailPid, moved}, {unmapped, mailPid, frame}, {back, mailPid, frame}};
    EXPECT_EQ(env.cgWindowsNow(), fresh);
}

TEST_F(LiveEnvironmentTest, UnreadableWindowListIsMarked) {
    // With a window present, an empty list below can come just from the failed read. The flag is
    // what tells that apart from a desktop without windows.
    addWindow({});
    desktop.setWindowListAvailable(false);
    const RestoreEnvironment env = live();
    EXPECT_TRUE(env.cgListUnavailable);
    EXPECT_TRUE(env.cgWindows.empty());
    EXPECT_TRUE(env.cgWindowsNow().empty());
}

TEST_F(LiveEnvironmentTest, ActiveDisplaysAreCopiedWhenBuilt) {
    const MonitorInfo alpha = monitor("display-alpha", true), beta = monitor("display-beta", false);
    DisplayRegistry::Choices choices;
    choices.enabled = {alpha.id};
    registry.configure({alpha, beta}, choices);
    const RestoreEnvironment env = live();
    // The registry now has beta enabled and alpha not, yet the environment must still answer from
    // the earlier choice. An ID the registry was never given counts as inactive.
    choices.enabled = {beta.id};
    registry.configure({alpha, beta}, choices);
    EXPECT_TRUE(env.isDisplayActive(alpha.id));
    EXPECT_FALSE(env.isDisplayActive(beta.id));
    EXPECT_FALSE(env.isDisplayActive("display-gone"));
}

TEST_F(LiveEnvironmentTest, TrustIsReadWhenBuilt) {
    // Each live() call builds a new environment, so the second one sees the changed trust.
    EXPECT_TRUE(live().isTrusted);
    desktop.setTrusted(false);
    EXPECT_FALSE(live().isTrusted);
}

TEST_F(LiveEnvironmentTest, ApplicationFacts) {
    using App = RestoreEnvironment::App;
    // In the first case the process has both times, 5.0 and 7.0, and just the launch date is
    // reported. A missing bundle identifier or missing times still give an App with those fields
    // empty, while a process that is no application gives no App.
    const struct {
        const char* name;
        SimProcessSpec spec;
        std::optional<App> app;
    } cases[] = {
        {"LaunchDate", {.pid = 400, .startTime = 5.0, .bundleIdentifier = "b", .launchDate = 7.0}, App{"b", 7.0, {}}},
        // The kernel's start time is looked up only when there is no launch date.
        {"KernelStartOnly", {.pid = 400, .startTime = 5.0, .bundleIdentifier = "b"}, App{"b", {}, 5.0}},
        {"NoTimeAtAll", {.pid = 400, .startTime = std::nullopt, .bundleIdentifier = "b"}, App{"b", {}, {}}},
        {"NoBundleIdentifier", {.pid = 400, .launchDate = 7.0}, App{{}, 7.0, {}}},
        {"NoApplicationFace", {.pid = 400, .bundleIdentifier = "b", .application = false}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reuses pid 400, so each gets a desktop of its own.
        SimDesktop other;
        ASSERT_TRUE(other.addProcess(c.spec));
        const RestoreEnvironment env =
            RestoreEnvironment::live(other.accessibility(), other.windowList(), other.processes(), registry, redactor);
        const std::optional<App> app = env.app(400);
        // This must stop the test on a mismatch, since the comparisons below dereference both
        // optionals.
        ASSERT_EQ(app.has_value(), c.app.has_value());
        if (!app) continue;
        EXPECT_EQ(app->bundleID, c.app->bundleID);
        EXPECT_EQ(app->launchTime, c.app->launchTime);
        EXPECT_EQ(app->sysctlStart, c.app->sysctlStart);
    }
    EXPECT_FALSE(live().app(401)) << "no process";
}

TEST_F(LiveEnvironmentTest, AccessibilityWindowsAreReadAtEachCall) {
    const std::uint32_t sheet = addWindow({.subrole = "AXDialog"});
    const std::uint32_t minimized = addWindow({.minimized = true});
    const std::uint32_t fullScreen = addWindow({.fullScreen = true});
    const std::uint32_t unreadable = addWindow({});
    const std::uint32_t standard = addWindow({});
    // A failed size read costs the window its frame but not its place in the list.
    desktop.failRead(desktop.windowElement(unreadable), Attribute::size, AXError::cannotComplete);
    const RestoreEnvironment env = live();
    const auto element = [this](std::uint32_t number) { return desktop.windowElement(number); };
    // Minimised and full screen windows are set aside, each with its own mark, not given up.
    const std::vector<AXWindowFact> expected{
        {element(standard), frame, true, false, false},   {element(unreadable), std::nullopt, true, false, false},
        {element(fullScreen), frame, false, false, true}, {element(minimized), frame, false, true, false},
        {element(sheet), frame, false, false, false},
    };
    EXPECT_EQ(env.axWindows(mailPid), expected);

    // The environment was built before the window closed, so the shorter list shows a new read.
    desktop.close(standard);
    EXPECT_EQ(env.axWindows(mailPid).size(), expected.size() - 1) << "never cached";
    EXPECT_TRUE(env.axWindows(401).empty()) << "no process";
}

TEST_F(LiveEnvironmentTest, ProcessPresenceAndStartTime) {
    constexpr std::int32_t exitedPid = 301;
    ASSERT_TRUE(desktop.addProcess({.pid = exitedPid}));
    const RestoreEnvironment env = live();
    // The process exits after the environment is built, so a presence remembered from then would
    // wrongly say it exists.
    desktop.exitProcess(exitedPid);
    ASSERT_TRUE(env.processPresence);
    EXPECT_EQ(env.processPresence(mailPid), ProcessPresence::exists());
    EXPECT_EQ(env.processPresence(exitedPid), ProcessPresence::gone()) << "read when called";
    // Pid 0 gives unknown with its error code, which is kept apart from gone: a failed check is no
    // proof that a process ended.
    EXPECT_EQ(env.processPresence(0), ProcessPresence::unknown(EINVAL));
    // This is the process's own start time, not the later launch date.
    EXPECT_EQ(env.startTime(mailPid), 1'699'999'990.0);
    EXPECT_EQ(env.startTime(exitedPid), std::nullopt);
}

TEST_F(LiveEnvironmentTest, WindowNumberWhereTheDesktopNamesIt) {
    const std::uint32_t number = addWindow({});
    const RestoreEnvironment env = live();
    EXPECT_EQ(env.windowNumber(desktop.windowElement(number)), number);
    // The window still exists, but its number can no longer be read. The same environment then
    // answers nullopt, not the number it gave before.
    desktop.setWindowNumbersHidden(true);
    EXPECT_EQ(env.windowNumber(desktop.windowElement(number)), std::nullopt);
}

}  // namespace
}  // namespace pivora
