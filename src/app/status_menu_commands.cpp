// The status menu's rows from the state of the moment it opens, and the commands they carry.
#include "app/status_menu_commands.h"

#include <QProcess>
#include <QString>

#include <string>

#include "worker/weakly.h"

namespace pivora {

std::shared_ptr<StatusMenuCommands> StatusMenuCommands::create(Services services) {
    return std::shared_ptr<StatusMenuCommands>(new StatusMenuCommands(std::move(services)));
}

StatusMenuCommands::StatusMenuCommands(Services services) : services_(std::move(services)) {}

std::vector<MenuRow> StatusMenuCommands::rows(bool diagnostics) {
    services_.accessibilityGuide.refresh();
    // What the pass finds reaches the next opening; this one shows the snapshot held now.
    services_.worker.async([manager = services_.manager()] { manager->liveness().prune("menu"); });
    services_.loginItem.refresh();

    StatusMenuState state;
    state.trusted = services_.desktop.accessibility().isTrusted();
    state.restoring = services_.restoring;
    state.candidates = services_.restoreWindow.storedCandidateCount();
    state.startsAtLogin = services_.loginItem.state() == LoginItem::State::on;
    state.palette = services_.settings.paletteMode();
    state.snapshot = services_.snapshot;
    state.diagnostics = diagnostics;
    if (diagnostics) {
        for (const HotKeyCenter::Attempt& attempt : services_.dispatch.hotKeyStatus()) {
            state.hotKeys.push_back(
                {services_.settings.display(attempt.action) + "  " + std::string(attempt.action.title()),
                 attempt.result});
        }
        state.recentLog = services_.log.recent();
    }

    const std::weak_ptr<StatusMenuCommands> weak = weak_from_this();
    return statusMenuRows(state, services_.displays,
                          {
                              .openAccessibilityGuide =
                                  [weak] {
                                      if (const auto self = weak.lock()) self->services_.accessibilityGuide.show();
                                  },
                              .openSettings =
                                  [weak] {
                                      if (const auto self = weak.lock()) self->services_.settingsBridge.openSettings();
                                  },
                              .openRestoreCandidates =
                                  [weak] {
                                      if (const auto self = weak.lock()) self->services_.restoreWindow.open();
                                  },
                              .toggleLoginItem =
                                  [weak] {
                                      if (const auto self = weak.lock()) self->services_.toggleLoginItem();
                                  },
                              .togglePalette = weakly(weak, &StatusMenuCommands::togglePalette),
                              .realignAll = weakly(weak, &StatusMenuCommands::realignAll),
                              .showEntry =
                                  [weak](const Uuid& id) {
                                      if (const auto self = weak.lock()) self->showEntry(id);
                                  },
                              .removeEntry =
                                  [weak](const Uuid& id) {
                                      if (const auto self = weak.lock()) self->removeEntry(id);
                                  },
                              .openLog = weakly(weak, &StatusMenuCommands::openLog),
                              .clearAll = weakly(weak, &StatusMenuCommands::clearAll),
                              .quit =
                                  [weak] {
                                      if (const auto self = weak.lock()) self->services_.quit();
                                  },
                          });
}

void StatusMenuCommands::togglePalette() {
    SettingsStore& settings = services_.settings;
    const PaletteMode mode = settings.paletteMode() == PaletteMode::shown ? PaletteMode::hidden : PaletteMode::shown;
    settings.setPaletteMode(mode);
    services_.log.write("MENU: monitor palette → " + std::string(rawValue(mode)));
}

void StatusMenuCommands::realignAll() {
    services_.worker.async([manager = services_.manager(), frames = services_.displays.slotFrameMap()] {
        manager->registrar().realignAll(frames);
    });
}

void StatusMenuCommands::showEntry(const Uuid& id) {
    // The geometry and the front application of the moment of the click.
    services_.worker.async([manager = services_.manager(), id, frames = services_.displays.slotFrameMap(),
                            front = services_.desktop.processes().frontmostApplication()] {
        manager->switcher().show(id, frames, front);
        manager->restoreBridge().settleUnknownCurrent();
    });
}

void StatusMenuCommands::removeEntry(const Uuid& id) {
    services_.persistence.unregisterByUser([id](const std::vector<LiveSlot>&) { return std::vector<Uuid>{id}; },
                                           [id](SlotManager& manager) { manager.model().remove(id); });
}

void StatusMenuCommands::clearAll() {
    services_.persistence.unregisterByUser(
        [](const std::vector<LiveSlot>& slots) {
            std::vector<Uuid> ids;
            for (const LiveSlot& slot : slots) {
                for (const LiveSlot::Item& item : slot.items) ids.push_back(item.id);
            }
            return ids;
        },
        [](SlotManager& manager) { manager.model().clearAll(); });
}

void StatusMenuCommands::openLog() {
    const QString path = QString::fromStdString(services_.log.path().string());
    if (!QProcess::startDetached("xdg-open", {path})) services_.log.write("MENU: xdg-open could not be started");
}

}  // namespace pivora
