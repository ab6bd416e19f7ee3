// Shortcut and wheel commands.
#include "input/command_dispatch.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "log/log.h"
#include "settings/settings_store.h"
#include "worker/application_name.h"

namespace pivora {
namespace {

std::string upperCase(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

CommandDispatch::Command CommandDispatch::commandFor(HotKeyAction action, const DisplayRegistry& displays) {
    const std::optional<SlotID> slot = action.slot();
    if (!slot) return StepDisplay{action.isForward(), std::string(action.logName())};
    const std::optional<SlotKey> key = displays.keyboardKey(*slot);
    if (!key) return std::monostate{};
    if (action.isRegister()) return RegisterFront{*key};
    return Cycle{*key, action.isForward()};
}

CommandDispatch::CommandDispatch(Services services)
    : services_(std::make_shared<const Services>(std::move(services))) {}

// Presses call perform() on the desktop's thread: none may come once the dispatch is gone.
CommandDispatch::~CommandDispatch() { services_->hotKeys.unregisterAll(); }

void CommandDispatch::registerHotKeys() {
    if (held_) return;
    const DisplayRegistry& displays = services_->displays;
    services_->hotKeys.registerAll(
        services_->settings.hotkeys(), [&displays](SlotID slot) { return displays.keyboardKey(slot).has_value(); },
        [this](HotKeyAction action) { perform(action); });
}

void CommandDispatch::holdHotKeys(bool held) {
    held_ = held;
    if (held) {
        services_->hotKeys.suspend();
        services_->log.write("HOTKEY: suspended while recording a shortcut");
    } else {
        registerHotKeys();
    }
}

void CommandDispatch::perform(HotKeyAction action) {
    const Command command = commandFor(action, services_->displays);
    if (const auto* registering = std::get_if<RegisterFront>(&command)) {
        registerFront(registering->key);
    } else if (const auto* switching = std::get_if<Cycle>(&command)) {
        cycle(switching->key, switching->forward);
    } else if (const auto* stepping = std::get_if<StepDisplay>(&command)) {
        services_->postToMain([step = services_->stepKeyboardTarget, forward = stepping->forward,
                               source = stepping->source] { step(forward, source); });
    }
}

// The worker's blocks hold the services, not the dispatch: they may run after it is gone.
bool CommandDispatch::trusted(const Services& services) {
    if (services.desktop.accessibility().isTrusted()) return true;
    services.postToMain(services.beep);
    return false;
}

void CommandDispatch::registerFront(const SlotKey& key) {
    services_->worker.async(
        [services = services_, manager = services_->manager(), key, frames = services_->displays.slotFrameMap()] {
            const std::string slot = services->displays.name(key);
            if (!trusted(*services)) {
                services->log.write("REGISTER " + slot + ": Accessibility not granted");
                return;
            }
            Processes& processes = services->desktop.processes();
            const std::optional<std::int32_t> front = processes.frontmostApplication();
            if (!front || *front == processes.ownPid()) {
                services->log.write("REGISTER " + slot + ": no frontmost application");
                return;
            }
            manager->registrar().registerFocusedWindow(*front, applicationName(processes, *front), key, frames);
        });
}

void CommandDispatch::cycle(const SlotKey& key, bool forward) {
    const DecisionSync ahead = services_->desktop.anticipateDecision();
    const SlotFrames frames = services_->displays.slotFrameMap();
    // The highlight's requests would reach the server ahead of the raise: it shows once the
    // raise has been sent, when the snapshot, as it was before the switch, holds windows there.
    std::function<void()> flash;
    if (frames.has(key)) {
        flash = [services = services_, key, frame = frames[key]] {
            const auto listed = services->snapshot.slots.find(key);
            if (listed != services->snapshot.slots.end() && !listed->second.empty()) services->flashSlot(key, frame);
        };
    }
    services_->worker.async([services = services_, manager = services_->manager(), ahead, key, frames, forward,
                             flash = std::move(flash)]() mutable {
        if (!trusted(*services)) return;
        const Decision decision = services->desktop.beginDecision(ahead);
        manager->switcher().cycle(key, frames, services->desktop.processes().frontmostApplication(), forward,
                                  std::move(flash));
        manager->restoreBridge().settleUnknownCurrent();
    });
}

void CommandDispatch::wheelSwitch(const SlotKey& key, bool forward) {
    services_->log.write("WHEEL RECEIVED: SWITCH_" + upperCase(services_->displays.name(key)) +
                         (forward ? "" : "_PREV"));
    services_->postToMain(services_->cancelDrag);
    cycle(key, forward);
}

void CommandDispatch::wheelMonitor(bool forward) {
    services_->cancelDrag();
    services_->stepKeyboardTarget(forward, "WHEEL");
}

}  // namespace pivora
