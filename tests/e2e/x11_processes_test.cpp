// Processes on X11: front-window-only activation, status codes, application facts and
// start times that stay put across backend instances.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <fstream>

#include "desktop/linux/proc_stat.h"
#include "desktop/x11/connection/x11_atoms.h"
#include "paused_process.h"
#include "support/spawned_program.h"
#include "support/temp_folder.h"
#include "support/test_client.h"
#include "worker/front_window.h"
#include "x11_desktop_fixture.h"

namespace pivora {
namespace {

// Runs a separate test client process by text commands and checks what the backend's processes()
// says about it: activation status, names, identifiers, icons and start times. The window manager
// acts on its own schedule, so checks on focus and stacking poll through eventually, while status
// codes are compared at once. Tests that need a rival for the front open a window from the test
// process itself. inANewRun swaps desktop_ for a second backend, which tells facts that are found
// again from facts merely remembered; desktop_ is empty after it, so whatever needs the first
// backend must come before.
class ProcessesTest : public X11DesktopTest {
protected:
    // The process as the next run of the program first sees it: the backend starts anew.
    std::optional<RunningApplication> inANewRun(std::int32_t pid) {
        // The first backend goes before the second connects, so the answer cannot come from
        // anything it still held in memory.
        desktop_.reset();
        nextRun_ = connect();
        return nextRun_ ? nextRun_->processes().application(pid) : std::nullopt;
    }

private:
    // Keeps the second backend alive after inANewRun returns; another call would replace it.
    std::unique_ptr<Desktop> nextRun_;
};

// Filters the full window list down to `among` and keeps its front-to-back order, so docks and
// other windows do not disturb a comparison. A list that cannot be read gives an empty order,
// which matches no real expectation, so a polling caller simply tries again.
std::vector<std::int64_t> stackingOf(Desktop& desktop, const std::vector<std::int64_t>& among) {
    std::vector<std::int64_t> order;
    const auto all = desktop.windowList().copyWindowInfo(WindowListOption::all);
    if (!all) return order;
    for (const WindowInfo& info : *all) {
        if (info.number && std::find(among.begin(), among.end(), *info.number) != among.end()) {
            order.push_back(*info.number);
        }
    }
    return order;
}

TEST_F(ProcessesTest, FrontWindowOnlyActivationBringsForwardTheFrontWindowAlone) {
    const Element back = open("back 100 120 400 300");
    const Element front = open("front 200 150 400 300");
    std::string error;
    // This client runs inside the test process, so its window belongs to ::getpid() and competes
    // with the separate client for the front.
    const auto own = TestClient::connect("", error);
    ASSERT_NE(own, nullptr) << error;
    const auto ownWindow = TestClientProcess::windowOf(own->execute("open own 300 200 400 300"));
    ASSERT_TRUE(ownWindow);
    // Our process must be in front first: the client was there after its own windows opened, and
    // the later checks would otherwise pass without any activation.
    ASSERT_TRUE(eventually([&] { return desktop_->processes().frontmostApplication() == ::getpid(); }));

    std::int32_t lookup = -1;
    // The lookup status is handed back through the pointer, apart from the activation's own
    // result, so both are checked.
    EXPECT_EQ(setFrontProcessFrontWindowOnly(desktop_->processes(), client_.pid(), &lookup), ProcessStatus::ok);
    EXPECT_EQ(lookup, ProcessStatus::ok);
    // Asked, and done by the window manager soon after.
    EXPECT_TRUE(eventually([&] { return activeWindow() == front; }));
    EXPECT_EQ(desktop_->processes().frontmostApplication(), client_.pid());
    // Only the front window came forward; the back one stays behind our window.
    const std::vector<std::int64_t> expected{front.window, *ownWindow, back.window};
    // Opened in this order, the windows stand as own, front, back. Raising the whole application
    // would give front, back, own; only front, own, back shows that a single window moved.
    EXPECT_TRUE(eventually([&] { return stackingOf(*desktop_, expected) == expected; }))
        << "stacking: " << ::testing::PrintToString(stackingOf(*desktop_, expected));
}

// A window manager slow to name the window active (a compositing one between its frames;
// stopped here) does not hold the caller: the activation is asked, and done once it runs.
TEST_F(ProcessesTest, ActivationIsAskedWithoutWaitingForTheWindowManager) {
    const Element window = open("window 100 120 400 300");
    std::string error;
    const auto own = TestClient::connect("", error);
    ASSERT_NE(own, nullptr) << error;
    ASSERT_TRUE(TestClientProcess::windowOf(own->execute("open own 300 200 400 300")));
    ASSERT_TRUE(eventually([&] { return desktop_->processes().frontmostApplication() == ::getpid(); }));
    const std::optional<pid_t> manager = windowManagerPid();
    ASSERT_TRUE(manager);
    {
        // Lives for this block only: the manager runs again when it ends, and the wait below
        // depends on that.
        const Paused stopped(*manager);
        // With the manager stopped nothing can confirm the activation, so ok here can only mean
        // that the request was sent.
        EXPECT_EQ(desktop_->processes().activateFrontWindow(client_.pid()), ProcessStatus::ok);
    }
    EXPECT_TRUE(eventually([&] { return activeWindow() == window; }));
}

// What openbox writes for a few ms around a keyboard grab: no switch may take it for a user
// working nowhere.
TEST_F(ProcessesTest, AMomentOfNoActiveWindowLeavesTheLastOneInFront) {
    const Element window = open("a 100 120 400 300");
    ASSERT_EQ(desktop_->accessibility().setAttribute(window, Attribute::focused, true), AXError::success);
    ASSERT_TRUE(eventually([&] { return activeWindow() == window; }));
    // A connection apart from the backend's, so the backend learns of the change only through the
    // server, as it would with the window manager's own writes.
    xcb_connection_t* direct = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(direct), 0);
    const auto atoms = X11Atoms::intern(direct);
    ASSERT_TRUE(atoms);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(direct)).data->root;
    // Openbox may write the active window back at once: until none holds once the backend has
    // caught up with the server.
    const bool noneHeld = eventually([&] {
        // The property is kept and holds one window of value None; it is not deleted.
        const xcb_window_t none = XCB_WINDOW_NONE;
        xcb_change_property(direct, XCB_PROP_MODE_REPLACE, root, atoms->netActiveWindow, XCB_ATOM_WINDOW, 32, 1, &none);
        // Any reply proves that the server has handled the requests sent before it on this
        // connection, so the property is written before the backend looks. The content does not
        // matter, but xcb leaves the reply to the caller to free.
        free(xcb_get_input_focus_reply(direct, xcb_get_input_focus(direct), nullptr));
        // The list itself is dropped; the call is there to bring the backend up to date before
        // activeWindow() is asked.
        desktop_->windowList().copyWindowInfo(WindowListOption::all);
        return !activeWindow();
    });
    xcb_disconnect(direct);
    ASSERT_TRUE(noneHeld);

    EXPECT_EQ(desktop_->processes().frontmostApplication(), client_.pid());
    // The other half of the rule: the remembered application must not stay in front once its
    // window is gone.
    command("close a");
    EXPECT_TRUE(eventually([&] { return desktop_->processes().frontmostApplication() != client_.pid(); }));
}

TEST_F(ProcessesTest, ActivationSkipsAMinimisedFrontWindow) {
    const Element back = open("back 100 120 400 300");
    open("front 200 150 400 300");
    command("minimise front");
    // Activating before the minimise has taken effect could still find the front window on screen.
    ASSERT_TRUE(eventually([&] { return clientWindowNumbers() == std::vector<std::int64_t>{back.window}; }));
    EXPECT_EQ(desktop_->processes().activateFrontWindow(client_.pid()), ProcessStatus::ok);
    EXPECT_TRUE(eventually([&] { return activeWindow() == back; }));
}

TEST_F(ProcessesTest, ActivationStatusCodes) {
    // A client that opens no window is still connected to the X server, so it counts as an
    // application but offers nothing to activate.
    TestClientProcess windowless;
    ASSERT_NE(windowless.pid(), 0);
    ASSERT_TRUE(eventually([&] { return desktop_->processes().application(windowless.pid()).has_value(); }));

    // Forking and reaping a child gives a pid that was real a moment ago and now names no process.
    // Without waitpid it would linger as a zombie.
    const pid_t exited = ::fork();
    // _exit skips the exit handlers and buffered output copied from the parent, which the child
    // must not run or write a second time.
    if (exited == 0) ::_exit(0);
    ASSERT_GT(exited, 0);
    ASSERT_EQ(::waitpid(exited, nullptr, 0), exited);

    struct Case {
        const char* name;
        std::int32_t pid;
        std::int32_t status;
    };
    // The first two rows separate a known application without windows from a missing process; pid
    // 1 shows that merely being alive does not make an application.
    const Case cases[] = {
        {"an X client without windows", windowless.pid(), ProcessStatus::noWindow},
        {"a process that is gone", exited, ProcessStatus::processNotFound},
        {"a live process that is no X client", 1, ProcessStatus::processNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(desktop_->processes().activateFrontWindow(c.pid), c.status);
    }
    // The result is an errno value: ESRCH for a process that is gone, 0 for one that exists.
    EXPECT_EQ(desktop_->processes().signalZero(exited), ESRCH);
    EXPECT_EQ(desktop_->processes().signalZero(::getpid()), 0);
}

TEST_F(ProcessesTest, AnApplicationIsNamedByItsWindowClassAndLaunchedAtItsStartTime) {
    open("w 100 120 400 300");
    const auto application = desktop_->processes().application(client_.pid());
    ASSERT_TRUE(application);
    EXPECT_EQ(application->pid, client_.pid());
    EXPECT_EQ(application->localizedName, "PivoraTestClient");
    // The identifier is the path of the running executable, not the window class that gives the
    // name.
    EXPECT_EQ(application->bundleIdentifier,
              std::filesystem::read_symlink("/proc/" + std::to_string(client_.pid()) + "/exe").string());
    // Both ways of asking must agree exactly, with no tolerance for rounding.
    EXPECT_EQ(application->launchDate, desktop_->processes().startTime(client_.pid()));
    EXPECT_TRUE(eventually([&] { return desktop_->processes().frontmostApplication() == client_.pid(); }));
    EXPECT_FALSE(desktop_->processes().application(1));
}

TEST_F(ProcessesTest, AWindowlessClientIsNamedByItsCommandAndKeepsItsBundleIdentifier) {
    const auto executable = std::filesystem::read_symlink("/proc/" + std::to_string(client_.pid()) + "/exe");
    ASSERT_TRUE(eventually([&] { return desktop_->processes().application(client_.pid()).has_value(); }));
    // Taken while the client has no window, so there is no class and the name has to come from the
    // process itself.
    const auto before = desktop_->processes().application(client_.pid());
    EXPECT_EQ(before->localizedName, "pivora_test_cli");  // comm holds 15 bytes
    EXPECT_EQ(before->bundleIdentifier, executable.string());

    // One identifier per process instance, whatever windows it shows later.
    open("w 100 120 400 300");
    const auto after = desktop_->processes().application(client_.pid());
    ASSERT_TRUE(after);
    // The name may change from the command to the window class once a window exists; the
    // identifier below may not.
    EXPECT_EQ(after->localizedName, "PivoraTestClient");
    EXPECT_EQ(after->bundleIdentifier, executable.string());
}

// Each backend instance stands for one run of the program: whichever window it finds first,
// the process is its program, and each window tells its own class.
TEST_F(ProcessesTest, AProcessIsItsProgramWhicheverOfItsWindowsIsFoundFirst) {
    const auto executable = std::filesystem::read_symlink("/proc/" + std::to_string(client_.pid()) + "/exe");
    const Element alpha = open("a 100 120 400 300 class Alphaapp");
    const Element beta = open("b 200 150 400 300 class Betaapp");
    const auto first = desktop_->processes().application(client_.pid());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->bundleIdentifier, executable.string());
    // Both windows are open and of different classes; the name is that of the one opened first.
    EXPECT_EQ(first->localizedName, "Alphaapp");
    for (const auto& [window, expected] : {std::pair(alpha, "Alphaapp"), std::pair(beta, "Betaapp")}) {
        AttributeValue value;
        EXPECT_EQ(desktop_->accessibility().copyAttribute(window, Attribute::windowClass, value), AXError::success);
        EXPECT_EQ(value, AttributeValue(std::string(expected)));
    }

    // With a closed, the new backend can only find b, so the name changes to Betaapp while the
    // identifier must stay the same.
    command("close a");
    const auto second = inANewRun(client_.pid());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->bundleIdentifier, executable.string());
    EXPECT_EQ(second->localizedName, "Betaapp");
}

// A package upgrade replaces the binary of a running program: the kernel then names it
// "<path> (deleted)", and the process must stay the program it was.
TEST_F(ProcessesTest, AProgramWhoseBinaryWasReplacedKeepsItsPath) {
    const TempFolder folder;
    const std::filesystem::path copy = folder.path() / "client";
    // The test deletes this binary later, so it works on a copy and leaves the one the other tests
    // start alone.
    std::filesystem::copy_file(std::filesystem::read_symlink("/proc/" + std::to_string(client_.pid()) + "/exe"), copy);
    TestClientProcess client(copy.string());
    ASSERT_NE(client.pid(), 0);
    open(client, "w 100 120 400 300");
    const auto before = desktop_->processes().application(client.pid());
    ASSERT_TRUE(before);
    EXPECT_EQ(before->bundleIdentifier, copy.string());

    // Linux lets the file of a running program be unlinked; the process runs on, and only its exe
    // link reads differently.
    std::filesystem::remove(copy);
    // A new backend has no earlier answer to fall back on and must work from the changed link:
    // "<folder>/client (deleted)" has to come out as "<folder>/client".
    const auto after = inANewRun(client.pid());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->bundleIdentifier, copy.string());
}

TEST_F(ProcessesTest, AProcessStaysAnApplicationWhenTheWindowThatNamedItCloses) {
    open("first 100 120 400 300");
    ASSERT_TRUE(desktop_->processes().application(client_.pid()));
    command("close first");
    // Still connected to the X server, now without windows.
    const auto after = desktop_->processes().application(client_.pid());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->pid, client_.pid());
    // noWindow rather than processNotFound: the process is still known, it only has nothing to
    // bring forward.
    EXPECT_EQ(desktop_->processes().activateFrontWindow(client_.pid()), ProcessStatus::noWindow);
}

TEST_F(ProcessesTest, OnlyAWindowATaskbarListsMakesAnApplicationRegular) {
    Processes& processes = desktop_->processes();
    // Neither a utility window nor one that asks to skip the taskbar counts, so the client has two
    // windows here and is still not regular.
    open("tools 100 120 300 200 utility");
    open("panel 450 120 300 200 skip-taskbar");
    ASSERT_TRUE(processes.application(client_.pid()));
    EXPECT_FALSE(processes.application(client_.pid())->regular);
    open("main 200 400 400 300");
    EXPECT_TRUE(processes.application(client_.pid())->regular);
    // The flag follows the windows open at the moment of asking: it turns true with main and false
    // again without it.
    command("close main");
    EXPECT_FALSE(processes.application(client_.pid())->regular);
}

TEST_F(ProcessesTest, TheIconIsTheFirstWindowsInTheSizeNearestTheOneAsked) {
    Processes& processes = desktop_->processes();
    open("first 100 120 400 300");
    open("second 200 150 400 300");
    // As wide as the icon expected below but twice as high, so the height of 32 tells that the
    // first window's icon was taken.
    command("icon second 64x64");
    command("icon first 16x16 128x128 64x32 48x48");
    // For 52 the answer is 64x32, although 48 is closer in number: a size at least as large as the
    // one asked is preferred, and of 64 and 128 the smaller wins.
    const std::optional<ApplicationIcon> icon = processes.icon(client_.pid(), 52);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 64u);
    EXPECT_EQ(icon->height, 32u);
    ASSERT_EQ(icon->argb.size(), 64u * 32u);
    EXPECT_EQ(icon->argb[0], 0xff400000u);
    // Each pixel carries its own index in the low bits: the last is 64 * 32 - 1 = 2047 = 0x7ff, so
    // 0xff4007ff. A cropped or shifted image would fail here.
    EXPECT_EQ(icon->argb[64 * 32 - 1], 0xff400000u | (64 * 32 - 1));
    EXPECT_EQ(processes.icon(client_.pid(), 200)->width, 128u) << "none that large: the largest";
    EXPECT_EQ(processes.icon(1, 52), std::nullopt);
}

TEST_F(ProcessesTest, StartTimesAreTheSameAcrossBackendInstancesThroughTheBootTimeCache) {
    const auto first = desktop_->processes().startTime(client_.pid());
    ASSERT_TRUE(first);
    // std::time drops the fraction of the second, so a process started within the current second
    // may seem to lie up to a second ahead.
    EXPECT_LE(*first, double(std::time(nullptr)) + 1);

    std::ifstream cache(stateFolder_ / "boot-time");
    std::string bootId, seconds;
    // The file holds the boot's id and then the boot time in seconds, parted by white space.
    ASSERT_TRUE(cache >> bootId >> seconds);
    std::ifstream kernel("/proc/sys/kernel/random/boot_id");
    std::string kernelBootId;
    ASSERT_TRUE(kernel >> kernelBootId);
    // The id ties the cached time to this boot; after a restart the kernel reports another one.
    EXPECT_EQ(bootId, kernelBootId);

    desktop_.reset();
    const auto again = connect();
    ASSERT_NE(again, nullptr);
    // Equal to the last bit, which a boot time worked out afresh from the clock would not promise.
    EXPECT_EQ(again->processes().startTime(client_.pid()), first);
}

TEST_F(ProcessesTest, TheCachedBootTimeIsUsedRatherThanTheKernelsOwn) {
    // A boot time a day off shows that the file, not the clock, decides.
    std::ifstream kernel("/proc/sys/kernel/random/boot_id");
    std::string bootId;
    ASSERT_TRUE(kernel >> bootId);
    const auto folder = stateFolder_ / "fixed";
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // backend connects.
    std::ofstream(folder / "boot-time") << bootId << " 1000000.25\n";

    std::string error;
    const auto desktop = connectX11Desktop({"", folder}, error);
    ASSERT_NE(desktop, nullptr) << error;
    const std::string line = readFile("/proc/" + std::to_string(client_.pid()) + "/stat");
    const auto ticks = parseStartTicks(line);
    ASSERT_TRUE(ticks);
    // The start is the cached boot time plus the ticks since boot turned into seconds. With 100
    // ticks a second, 12345 ticks would give 1000000.25 + 123.45 = 1000123.70.
    EXPECT_DOUBLE_EQ(*desktop->processes().startTime(client_.pid()),
                     1000000.25 + double(*ticks) / double(::sysconf(_SC_CLK_TCK)));
    // The start in boot ticks owes nothing to the file.
    EXPECT_EQ(desktop->processes().bootStart(client_.pid()), (BootStart{bootId, *ticks}));
}

TEST_F(ProcessesTest, AnExitedChildItsParentHasNotReapedIsGone) {
    SpawnedProgram child;
    ASSERT_EQ(spawnProgram("/bin/true", {}, stateFolder_ / "true.out", child), 0);
    ASSERT_GE(child.pidfd, 0);
    // Readable once it has exited; this test, its parent, reaps it only at the end.
    pollfd exited{child.pidfd, POLLIN, 0};
    // poll returns 1 when the pidfd is ready and 0 after ten seconds without an exit, so a child
    // that hangs fails the test and does not block it.
    ASSERT_EQ(::poll(&exited, 1, 10'000), 1);
    ASSERT_EQ(::kill(child.pid, 0), 0) << "a zombie still takes signal 0";
    // A plain kill with signal 0 has just succeeded for this pid, so signalZero must look further
    // than that to tell a zombie from a live process.
    EXPECT_EQ(desktop_->processes().signalZero(child.pid), ESRCH);
    // Guards against an answer of ESRCH for everything.
    EXPECT_EQ(desktop_->processes().signalZero(client_.pid()), 0);
    EXPECT_TRUE(waitForExit(child, std::chrono::seconds(1)));
}

}  // namespace
}  // namespace pivora
