// Ostrel's entry: one instance per user's files, the X11 desktop, Qt's event loop on
// the main thread and the application delegate that wires everything together.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QDBusConnection>
#include <QMetaObject>

#include "app/app_delegate.h"
#include "app/launch_environment.h"
#include "app/lost_display_exit.h"
#include "app/power_off_watch.h"
#include "app/signal_notifier.h"
#include "app/single_instance.h"
#include "app/start_up_guard.h"
#include "app/widget_geometry_report.h"
#include "app_info.h"
#include "desktop/linux/json_file_defaults.h"
#include "desktop/linux/xdg_folders.h"
#include "desktop/x11/connection/display_loss_watch.h"
#include "desktop/x11/input/key_table.h"
#include "desktop/x11/x11_desktop.h"

namespace pivora {
namespace {

void say(const std::string& text) {
    std::printf("%s: %s\n", AppInfo::executable, text.c_str());
    std::fflush(stdout);
}

// Blocks from the other threads reach the main thread as queued calls on the application.
void postToMain(std::function<void()> block) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(application, std::move(block), Qt::QueuedConnection);
    }
}

int run(int argc, char** argv) {
    LostDisplayExit::survivePipeBreaks();
    const LaunchEnvironment environment = LaunchEnvironment::read([](const char* name) { return std::getenv(name); });
    if (environment.displayName.empty()) {
        say("no X display (DISPLAY is not set); Ostrel needs an X11 session");
        return 1;
    }

    const std::filesystem::path folder = stateFolder();
    prepareFolder(folder);
    const std::filesystem::path defaultsFile = JsonFileDefaults::defaultPath();
    prepareFolder(defaultsFile.parent_path());
    const SingleInstance instance(SingleInstance::lockPathFor(defaultsFile), environment.displayName);
    if (instance.outcome() == SingleInstance::Outcome::alreadyRunning) {
        const std::string& display = instance.runningDisplay();
        say(display.empty() ? "already running" : "already running on display " + display);
        return 0;
    }

    std::string error;
    const X11Options options{.displayName = environment.displayName,
                             .stateFolder = folder,
                             .note = [folder](const std::string& line) { Log::openShared(folder).write(line); }};
    std::unique_ptr<X11Desktop> desktop = connectX11Desktop(options, error);
    if (!desktop) {
        say(error);
        return 1;
    }

    Log& log = Log::openShared(folder);
    // From here the start needs the server at every step; its end is told and ends the start.
    StartUpGuard startUp([&log] {
        log.write("QUIT: X connection lost during start-up");
        log.flush();
        say("the X display went away during start-up");
    });
    const DisplayLossWatch displayWatch(environment.displayName, [&startUp] { startUp.displayLost(); });
    if (instance.outcome() == SingleInstance::Outcome::unavailable) {
        log.write("SINGLE INSTANCE: " + instance.error() + " — a second start would not be refused");
    }
    if (environment.wayland) log.write("SESSION: Wayland — only X11 (Xwayland) windows are managed");

    // Our overlays and the tray icon live in the X server the desktop layer talks to.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    JsonFileDefaults defaults(defaultsFile, log);
    std::shared_ptr<AppDelegate> delegate = AppDelegate::create({
        .desktop = *desktop,
        .hotKeys = desktop->hotKeys(),
        .defaults = defaults,
        .displays = DisplayRegistry::shared(),
        .log = log,
        .redactor = LogRedactor::shared(),
        .postToMain = postToMain,
        .beep = [] { QApplication::beep(); },
        .quit = [] { QCoreApplication::quit(); },
        .loginItem = LoginItem::defaultPlace(),
        .restoring = AppInfo::restoring,
        // Qt's native key code is the X keycode, evdev's code + 8 on the servers we run on.
        .virtualKeyCode = [](std::uint32_t nativeKey) -> std::optional<std::uint32_t> {
            if (nativeKey < 8) return std::nullopt;
            const std::optional<PhysicalKey> key = physicalKeyOfEvdev(static_cast<std::uint16_t>(nativeKey - 8));
            return key ? std::optional(key->virtualKeyCode) : std::nullopt;
        },
    });
    const SignalNotifier signalNotifier(
        [&delegate](int signal) { delegate->requestQuit(SignalNotifier::name(signal)); });
    if (!signalNotifier.active()) log.write("QUIT: SIGTERM and SIGINT end the program without stopping it cleanly");

    const std::unique_ptr<WidgetGeometryReport> geometryReport = WidgetGeometryReport::fromEnvironment();

    delegate->applicationDidFinishLaunching();
    // Saving pauses at a power-off, so that the shutdown closing every window leaves the saved
    // layout alone; only the restoring build has a layout to keep.
    std::unique_ptr<LogindPowerOff> powerOff;
    if (AppInfo::restoring) powerOff = watchPowerOff(log, QDBusConnection::systemBus(), desktop->workspace());
    std::optional<LostDisplayExit> lostDisplay;
    lostDisplay.emplace([&] {
        log.write("QUIT: X connection lost");
        // A worker left running still uses the desktop.
        if (delegate->finish()) desktop.reset();
        log.write("QUIT: done");
        log.flush();
    });
    startUp.handOver();
    QApplication::exec();
    lostDisplay.reset();

    // Before the desktop, whose workspace it calls.
    powerOff.reset();
    // The delegate saves and joins the worker; the desktop's threads go with the desktop. All
    // of it before the application, which the other threads post to.
    if (!delegate->finish()) {
        // The worker still runs, on objects whose destruction would pull them from under it.
        log.write("QUIT: done");
        log.flush();
        std::_Exit(0);
    }
    delegate.reset();
    desktop.reset();
    log.write("QUIT: done");
    log.flush();
    return 0;
}

}  // namespace
}  // namespace pivora

int main(int argc, char** argv) { return pivora::run(argc, argv); }
