// The delegate's construction: its members in the order the header declares them, each
// built from the members above it, most of them by a builder of their own.
#include "app/app_delegate.h"

#include <utility>

namespace pivora {
namespace {

// Asked at every showing: a compositor can start and stop while we run.
std::function<bool()> compositorCheck(Desktop& desktop) {
    return [&ownWindows = desktop.ownWindows()] { return ownWindows.compositorRunning(); };
}

}  // namespace

AppDelegate::AppDelegate(Services services)
    : services_(std::move(services)),
      // The engine's side: the worker, what the engine shares with it, the registration road.
      worker_("PivoraPoC.AX", services_.desktop.scheduler()),
      engine_{worker_, services_.desktop, services_.displays, services_.log, services_.redactor, services_.postToMain},
      trayIcon_(makeTrayIcon()),
      restoreCandidates_(services_.restoring),
      persistence_(makePersistence()),
      restoreWindow_(makeRestoreWindow()),
      // The settings, the interface state and the panels.
      settings_(services_.defaults, services_.log, services_.displays),
      ui_(services_.desktop.accessibility().isTrusted()),
      accessibilityGuide_(services_.defaults, [this] { return services_.desktop.accessibility().isTrusted(); }),
      switchHUD_(switchHighlightStyle(), compositorCheck(services_.desktop)),
      monitorFlash_(monitorFlashStyle(), compositorCheck(services_.desktop)),
      drags_(dragServices()),
      loginItem_(services_.loginItem, services_.log),
      // The commands: the displays', the settings window's, the shortcuts', the event tap's.
      displayConfiguration_(displayConfigurationServices()),
      settingsBridge_(makeSettingsBridge()),
      hotKeyCenter_(services_.hotKeys, services_.log, services_.postToMain),
      dispatch_(dispatchServices()),
      eventTap_(makeEventTap()),
      // The menus, on all of the above.
      paletteWiring_(makePaletteWiring()),
      statusMenu_(makeStatusMenu()) {}

std::shared_ptr<TrayIconWiring> AppDelegate::makeTrayIcon() {
    return TrayIconWiring::create(
        {.desktop = services_.desktop, .log = services_.log, .postToMain = services_.postToMain});
}

// The one delegate function called while the members are built: manager() needs only
// services_, worker_, engine_ and manager_, all above.
std::shared_ptr<RegistrationPersistence> AppDelegate::makePersistence() {
    return RegistrationPersistence::create({engine_, services_.defaults, restoreCandidates_}, manager());
}

std::shared_ptr<RestoreWindowOpener> AppDelegate::makeRestoreWindow() {
    return RestoreWindowOpener::create({engine_, [this] { return manager(); }, persistence_, restoreCandidates_});
}

DragWiring::Services AppDelegate::dragServices() {
    return {engine_, settings_, ui_, [this] { return manager(); }, compositorCheck(services_.desktop)};
}

// Its shortcut registration and its tap configuration reach dispatch_ and eventTap_, built
// later (the dispatch steps the keyboard target through the configuration): the
// configuration runs only from startCore() on.
DisplayConfiguration::Services AppDelegate::displayConfigurationServices() {
    return {
        .displays = services_.desktop.displays(),
        .registry = services_.displays,
        .settings = settings_,
        .listing = {.monitors = [this] { return ui_.monitors(); },
                    .setMonitors = [this](std::vector<MonitorInfo> monitors) { ui_.setMonitors(std::move(monitors)); },
                    .setTemporaryMain =
                        [this](std::optional<std::string> mainID) { ui_.setTemporaryMainID(std::move(mainID)); }},
        .log = services_.log,
        .registerHotKeys = [this] { registerHotKeys(); },
        .layoutChanged =
            [this](const SlotFrames& frames) {
                worker_.async([manager = manager(), frames] { manager->registrar().layoutChanged(frames); });
                persistence_->displaysChanged();
            },
        .flash = [this](const std::string& display, const Rect& frame) { monitorFlash_.flash(display, frame); },
        .tapConfigChanged = [this] { updateTapConfig(); },
    };
}

// The settings window it makes at its first opening reaches dispatch_, built later.
std::shared_ptr<SettingsBridge> AppDelegate::makeSettingsBridge() {
    return SettingsBridge::create({
        .worker = worker_,
        .manager = [this] { return manager(); },
        .persistence = persistence_,
        .displays = services_.displays,
        .settings = settings_,
        .ui = ui_,
        .snapshot = snapshot_,
        .log = services_.log,
        .scheduler = services_.desktop.scheduler(),
        .postToMain = services_.postToMain,
        .makeController = [this](SettingsActions actions) { return makeSettingsWindow(std::move(actions)); },
    });
}

CommandDispatch::Services AppDelegate::dispatchServices() {
    return {
        .hotKeys = hotKeyCenter_,
        .settings = settings_,
        .displays = services_.displays,
        .desktop = services_.desktop,
        .worker = worker_,
        .manager = [this] { return manager(); },
        .snapshot = snapshot_,
        .log = services_.log,
        .postToMain = services_.postToMain,
        .flashSlot = [this](const SlotKey& slot, const Rect& frame) { switchHUD_.flash(slot, frame); },
        .beep = services_.beep,
        .stepKeyboardTarget =
            [this](bool forward, const std::string& source) {
                displayConfiguration_.stepKeyboardTarget(forward, source);
            },
        .cancelDrag = [this] { drags_.cancel(); },
    };
}

std::shared_ptr<EventTapController> AppDelegate::makeEventTap() {
    return EventTapController::create(
        {.tap = services_.desktop.eventTap(),
         .clock = services_.desktop.clock(),
         .scheduler = services_.desktop.scheduler(),
         .log = services_.log,
         .postToMain = services_.postToMain,
         .markMoment = [&desktop = services_.desktop](
                           std::uint32_t inputTime) { return desktop.windowList().markMoment(inputTime); },
         // The tap runs only while the delegate, and the dispatch in it, live.
         .switchSlot = [this](const SlotKey& key, bool forward) { dispatch_.wheelSwitch(key, forward); }});
}

std::shared_ptr<PaletteWiring> AppDelegate::makePaletteWiring() {
    return PaletteWiring::create({.palette = palette_,
                                  .ui = ui_,
                                  .displayConfiguration = displayConfiguration_,
                                  .displays = services_.displays,
                                  .settings = settings_,
                                  .settingsBridge = *settingsBridge_,
                                  .ownWindows = services_.desktop.ownWindows(),
                                  .log = services_.log});
}

std::shared_ptr<StatusMenuCommands> AppDelegate::makeStatusMenu() {
    return StatusMenuCommands::create({
        .worker = worker_,
        .manager = [this] { return manager(); },
        .desktop = services_.desktop,
        .displays = services_.displays,
        .settings = settings_,
        .snapshot = snapshot_,
        .dispatch = dispatch_,
        .accessibilityGuide = accessibilityGuide_,
        .loginItem = loginItem_,
        .settingsBridge = *settingsBridge_,
        .restoreWindow = *restoreWindow_,
        .persistence = *persistence_,
        .log = services_.log,
        .restoring = restoreCandidates_,
        .toggleLoginItem = [this] { trayIcon_->statusItem()->toggleLoginItem(); },
        .quit = [this] { requestQuit("menu"); },
    });
}

}  // namespace pivora
