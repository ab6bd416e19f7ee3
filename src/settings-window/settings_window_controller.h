// Owns the settings window and what the views do not draw: building, sizing and showing it,
// the shortcut recording, the drag mode in which it steps behind another application's
// window dragged onto it while the drop overlay shows the settings display's slots, and the
// question before all windows of a display are unregistered. Main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <QSize>
#include <QTimer>

#include "desktop/geometry.h"
#include "desktop/hot_keys.h"
#include "display/slot_id.h"
#include "settings-window/drop_overlay.h"
#include "settings-window/settings_actions.h"
#include "settings-window/shortcut_recorder.h"

class QKeyEvent;

namespace pivora {

class Defaults;
class DisplayRegistry;
class Log;
class SettingsStore;
class SettingsWindow;
class UIState;

class SettingsWindowController : public std::enable_shared_from_this<SettingsWindowController> {
public:
    // Window numbers are the X windows of the window manager's clients.
    struct Stacking {
        // Sets or clears the window's keep-above state (_NET_WM_STATE_ABOVE).
        std::function<void(std::uint32_t window, bool above)> keepAbove;
        // Restacks the window below `sibling`, or below every normal window without one.
        std::function<void(std::uint32_t window, std::optional<std::uint32_t> sibling)> lowerBelow;
        // The window may have come to the top of the kept-above ones (it was shown, raised or
        // made active): what must stay above it is raised over it again.
        std::function<void(std::uint32_t window)> raised;
        // Puts the window's client with its top-left corner at a root origin, from where the
        // window manager has it now, whatever Qt last heard.
        std::function<void(std::uint32_t window, Point origin)> place;
    };

    // The whole keyboard for a recording, as the desktop gives it; both callbacks run on
    // the main thread.
    struct KeyboardCapture {
        // Takes the keyboard for the window: every key press goes to `pressed`, until `end`
        // or until another window becomes the active one, when `ended` runs. False when the
        // keyboard cannot be had.
        std::function<bool(std::uint32_t window, std::function<void(const CapturedKey&)> pressed,
                           std::function<void()> ended)>
            begin;
        std::function<void()> end;
    };

    struct Services {
        UIState& ui;
        SettingsStore& settings;
        const DisplayRegistry& displays;
        Defaults& defaults;
        Log& log;
        SettingsActions actions;        // the shell's, whose startRecording does nothing
        std::function<bool()> trusted;  // whether the desktop grants window access now
        std::function<void()> beep;
        KeyText keyText;
        // The virtual key code of a key event's native key code; none for a key the key
        // table lacks.
        std::function<std::optional<std::uint32_t>(std::uint32_t nativeKey)> virtualKeyCode;
        Stacking stacking;
        KeyboardCapture keyboard;  // without it, the window's own keyboard grab
        // Whether the pointer's left button is down now (the window manager may be moving the
        // window); without it, never.
        std::function<bool()> pointerHeld;
    };

    // The saved frame's key in the defaults: "x y width height" of the window's geometry.
    static constexpr const char* frameKey = "NSWindow Frame PivoraSettingsWindow";
    static constexpr int defaultWidth = 680;
    // A move or a resize is saved once the window has kept its frame this long, so that
    // dragging its edge does not write the defaults at every step.
    static constexpr std::chrono::milliseconds frameSaveDelay{500};

    static std::shared_ptr<SettingsWindowController> create(Services services);
    ~SettingsWindowController();
    SettingsWindowController(const SettingsWindowController&) = delete;
    SettingsWindowController& operator=(const SettingsWindowController&) = delete;

    // Builds the window the first time, then refreshes the trust state and brings it forward,
    // inside the visible frame of its display (its content scrolls where that is smaller).
    void show();
    // The window exists, is visible and is not minimised.
    bool isOpen() const;

    // The root rectangle of the slot's drop cell over the whole window, cut by the settings
    // display's layout; none while the window is not open or the layout lacks the slot.
    std::optional<Rect> dropRect(SlotID slot) const;
    // A drag of another application's window began: the window steps below `dragged` (or
    // below every normal window) and the overlay shows the drop cells. Repeated calls only
    // rebuild the cells. Nothing while the window is not open.
    void beginDragMode(std::optional<std::uint32_t> dragged);
    void setDropHighlight(std::optional<SlotID> slot);
    void endDragMode();
    bool dragMode() const { return dragMode_; }
    // The pointer's left button went down and up, at root pixels: a window the user moved onto
    // a display of another scale meanwhile takes its size in points at the release, where
    // the move put it.
    void pointerPressed(Point pointer);
    void pointerReleased(Point pointer);

    // Asks on the window before every window of one display is unregistered; `confirmed`
    // runs only for the destructive answer. Nothing without a window.
    void confirmUnregisterAll(const std::string& monitorName, int count, std::function<void()> confirmed);

    // With true when a recording starts and false when it ends.
    std::function<void(bool recording)> onRecordingChanged;
    // The window closed.
    std::function<void()> onClose;

    // For the tests: the window once built, and the overlay.
    SettingsWindow* window() const { return window_.get(); }
    const DropOverlay& dropOverlay() const { return dropOverlay_; }

private:
    explicit SettingsWindowController(Services services);

    void build();
    void keyPressed(const QKeyEvent& event);
    void windowClosing();
    void grabKeyboard(bool grab);
    void placeInitially();
    // The window moved or resized: saved a moment later, and fitted if the manager just placed it.
    void moved();
    void screenChanged();
    // Asks for the size in points again, once no button is down.
    void refit();
    // The refit's size has come: the window goes where the user's move put it, else into
    // its display.
    void refitted();
    // Moves and shrinks the window, its frame included, into the visible frame of its display;
    // of `size` where given, else of its own. False when it is there already.
    bool keepInsideVisibleFrame(std::optional<QSize> size = std::nullopt);
    void saveFrame();
    void raised();
    std::uint32_t windowNumber() const;
    Rect rootFrame() const;

    Services services_;
    ShortcutRecorder recorder_;
    QTimer frameSave_;
    std::unique_ptr<SettingsWindow> window_;
    DropOverlay dropOverlay_;
    bool dragMode_ = false;
    // Counts the keyboard captures, so that a key or an ending of an earlier one that was
    // still on its way to the main thread does nothing.
    unsigned captureGeneration_ = 0;
    bool captured_ = false;  // the desktop's capture holds the keyboard for the recording
    // Shown, but not yet placed by the window manager: the frame's size is known once it is
    // exposed, where the manager put the frame only at the move that follows (it may come
    // after the exposure), so both fit it again.
    bool awaitingPlacement_ = false;
    // The window's size in points, and the device pixel ratio it was taken at.
    QSize pointsSize_;
    qreal sizeRatio_ = 1;
    // On a display of another scale, until the size in points has been asked for.
    bool refitPending_ = false;
    std::optional<QSize> refitFrom_;  // the size the refit was asked from, until it has an answer
    // Where the user's move put the window's client, for the refit to keep it there.
    std::optional<Point> movedTo_;
    // At a press on the window: the pointer and the window's client, in root pixels; and
    // whether the window changed scales since.
    std::optional<std::pair<Point, Rect>> press_;
    bool rescaledSincePress_ = false;
};

}  // namespace pivora
