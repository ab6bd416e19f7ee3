// The settings window's controller offscreen, on the fixture's settings and display: its
// services record the stacking requests and the beeps, and key events reach its window as X
// delivers them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>

#include "settings-window/settings_view.h"
#include "settings-window/settings_window.h"
#include "settings-window/settings_window_controller.h"
#include "settings_window_fixture.h"

namespace pivora {

// Native key codes of the test's keyboard and their virtual key codes; 99 is a key the key
// table lacks, as it lacks the modifier keys.
constexpr std::uint32_t nativeK = 45, nativeW = 25, nativeEscape = 9, nativeUnknown = 99;
constexpr std::uint32_t nativeControl = 37, nativeAlt = 64, nativeShift = 50;
// First of two lookups: K arrives as native 45, becomes 40 here, and keyText turns 40 into "k".
// Escape has a code, 53, but no text.
const std::map<std::uint32_t, std::uint32_t> virtualKeys{{nativeK, 40}, {nativeW, 13}, {nativeEscape, 53}};

// The lookup uses the native code. Modifier keys have no entry, just like the unknown key 99, so
// their presses also carry Qt's name.
struct Press {
    std::uint32_t native;
    Qt::KeyboardModifiers modifiers;
    int key = Qt::Key_unknown;  // Qt's name for the key, where the window reads it
};

// Builds the controller on first use with services that record instead of acting. Tests change the
// public members and read back the counters and lists.
class SettingsWindowControllerTest : public SettingsWindowFixture {
protected:
    // Lazy, so that a test can store a frame or a setting before the controller is created. The
    // services capture this and read members such as trusted at the time of the call.
    SettingsWindowController& controller() {
        if (!controller_) {
            controller_ = SettingsWindowController::create({
                .ui = ui,
                .settings = settings,
                .displays = registry,
                .defaults = defaults,
                .log = logs.log(),
                .actions = recordingActions(),
                .trusted = [this] { return trusted; },
                .beep = [this] { ++beeps; },
                .keyText = [](std::uint32_t code) -> std::optional<std::string> {
                    if (code == 40) return "k";
                    if (code == 13) return "w";
                    return std::nullopt;
                },
                .virtualKeyCode = [](std::uint32_t native) -> std::optional<std::uint32_t> {
                    const auto found = virtualKeys.find(native);
                    return found == virtualKeys.end() ? std::nullopt : std::optional(found->second);
                },
                .stacking = {.keepAbove = [this](std::uint32_t,
                                                 bool above) { stacking.push_back(above ? "above" : "normal"); },
                             .lowerBelow =
                                 [this](std::uint32_t, std::optional<std::uint32_t> sibling) {
                                     // A sibling gives "below 4242"; no sibling, meaning below
                                     // everything, gives "below all".
                                     stacking.push_back("below " + (sibling ? std::to_string(*sibling) : "all"));
                                 },
                             .raised = [this](std::uint32_t) { ++raises; },
                             .place = {}},
                .keyboard = {},
                .pointerHeld = {},
            });
            controller_->onRecordingChanged = [this](bool on) { reports.push_back(on); };
            controller_->onClose = [this] { ++closes; };
        }
        return *controller_;
    }

    // Shows the window on each call, which records another "above" and another raise. A test that
    // counts these should keep the reference instead of calling again.
    SettingsWindow& shown() {
        controller().show();
        return *controller().window();
    }

    // Takes the route of the view's own controls, through its actions, and reopens a closed window
    // first.
    void startRecording(HotKeyAction action) { shown().findChild<SettingsView*>()->actions().startRecording(action); }

    void press(const Press& key) {
        // Sent ahead of the key press, in the order Qt uses for a real key. The native code goes
        // into the scan code argument; the native virtual key and modifiers stay 0.
        QKeyEvent override(QEvent::ShortcutOverride, key.key, key.modifiers, key.native, 0, 0);
        QApplication::sendEvent(controller().window(), &override);
        QKeyEvent event(QEvent::KeyPress, key.key, key.modifiers, key.native, 0, 0);
        QApplication::sendEvent(controller().window(), &event);
    }

    std::vector<std::string> log(const std::string& prefix) {
        std::vector<std::string> lines;
        for (const std::string& line : logs.messages()) {
            if (line.starts_with(prefix)) lines.push_back(line);
        }
        return lines;
    }

    bool trusted = true;
    int beeps = 0;
    int closes = 0;
    // One entry per onRecordingChanged: true when a recording starts, false when it ends.
    std::vector<bool> reports;
    std::vector<std::string> stacking;
    int raises = 0;

private:
    // Declared last and so released first, before the counters and lists its callbacks write to.
    std::shared_ptr<SettingsWindowController> controller_;
};

}  // namespace pivora
