// The drag registrar: follows a left-button drag of another application's window from the
// press to the release on the main thread, shows the slot outlines while the register key
// is held (the pointer card while the settings window's drop areas are on screen), and
// hands the dropped window to the resolution on the worker 0.12 s after the verdict. A
// window that trails the pointer is probed again after the last motion, from the desktop's
// scheduler through the main queue, until it is seen following; one that still trails at
// the release is judged once it follows or has stopped (bounded).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "desktop/clock.h"
#include "desktop/desktop.h"
#include "desktop/event_flags.h"
#include "display/display_registry.h"
#include "display/slot_id.h"
#include "display/slot_key.h"
#include "input/drag_feedback.h"
#include "input/drag_resolution.h"
#include "input/drag_start.h"
#include "input/mouse_kind.h"
#include "input/move_test.h"
#include "input/preflight.h"
#include "log/log.h"
#include "settings/settings_store.h"
#include "worker/ax_thread.h"

namespace pivora {

class DragRegistrar : public std::enable_shared_from_this<DragRegistrar> {
public:
    using PostToMain = std::function<void(std::function<void()>)>;

    // All of it must outlive the registrar.
    struct Services {
        AXThread& worker;
        Desktop& desktop;
        DisplayRegistry& displays;
        SettingsStore& settings;
        Log& log;
        std::shared_ptr<DragResolution> resolution;
        SlotOutlines& outlines;
        PointerCard& card;
        PostToMain postToMain;
    };

    // Completions come back through the main queue holding the registrar weakly.
    static std::shared_ptr<DragRegistrar> create(Services services);

    // Hooks of the settings window, which the shell fills; their defaults do nothing.
    // A slot's drop area in global coordinates, while the settings window is on screen.
    std::function<std::optional<Rect>(SlotID)> settingsDropRect = [](SlotID) { return std::nullopt; };
    std::function<void(std::optional<std::int64_t> belowWindow)> beginSettingsDrag = [](auto) {};
    std::function<void(std::optional<SlotID>)> updateSettingsDragHover = [](auto) {};
    std::function<void()> endSettingsDrag = [] {};
    // The settings window's drop hover (its UI state).
    std::function<void(std::optional<SlotID>)> setDropHover = [](auto) {};
    // The numbers of our click-through panels, which the press sees through.
    std::function<std::unordered_set<std::int64_t>()> decorativePanels = [] {
        return std::unordered_set<std::int64_t>{};
    };

    // Every left-button press, drag step, release and modifier change, and a cancel from
    // the shell (with the zero point and no flags). `pointer` in global coordinates. A press
    // is judged by the desktop at its `moment`, when the tap kept one: the window manager
    // may have moved the window since. A release by the window once the window manager has
    // caught up with the drag, its size as at the release's `moment`.
    void handle(MouseKind kind, Point pointer, EventFlags flags, std::optional<InputMoment> moment = std::nullopt);

private:
    explicit DragRegistrar(Services services);

    struct Rejection {
        std::string reason;
        PreflightOutcome outcome;
        Point pointer;
    };
    struct Target {
        SlotKey slotKey;
        std::string via;
    };

    struct Motion {
        Point pointer;
        EventFlags flags = 0;
        SteadyTime at;
    };
    // A release whose verdict waits for the window manager to finish the move.
    struct Release {
        DragStart start;
        Point pointer;
        std::optional<Target> target;
        bool unregister = false;
        std::optional<InputMoment> moment;
        std::optional<Rect> frame;  // as last read
        SteadyTime frameSince;      // when it was first read so
        SteadyTime deadline;
    };

    void press(Point pointer, EventFlags flags, std::optional<InputMoment> moment);
    void drag(Point pointer, EventFlags flags);
    // Whether a probe, when one is due, sees the dragged window move with the pointer.
    bool probeSeesMove(Point pointer);
    void startMoving();
    // Probes again once the next probe is due, while the button is held and the window has
    // not been seen following; at most one queued per drag.
    void awaitCatchUp();
    // Calls `recheck` with this drag's id on the main thread `after` from now.
    void recheckLater(Duration after, void (DragRegistrar::*recheck)(std::int64_t));
    void recheck(std::int64_t dragID);
    void release(Point pointer, EventFlags flags, std::optional<InputMoment> moment);
    // Judges the release now, unless its window still trails the pointer and may catch up:
    // then reads it again once the next probe is due.
    void settle(Release released);
    void recheckRelease(std::int64_t dragID);
    // A press comes: the waiting release is judged by the frame now.
    void judgeWaitingRelease();
    void judge(const Release& released);
    void cancel();
    void reset();
    // `final`: the dragged window's frame at the release.
    void releaseUnregister(const DragStart& start, const std::optional<Rect>& final, Point pointer);
    // `target` was taken before the settings window left its drag mode.
    void releaseRegister(const DragStart& start, const std::optional<Rect>& final, const std::optional<Target>& target,
                         Point pointer);

    // Whether the pressed window spans the visible frame of the display under its centre.
    void spanOfDisplay(DragStart& start) const;
    bool registerHeld(EventFlags flags) const;
    bool unregisterHeld(EventFlags flags) const;
    bool dropAreasOnScreen() const;
    std::optional<SlotID> hoveredDropArea(Point pointer) const;
    std::optional<Target> dropSide(Point pointer, EventFlags flags) const;
    void updateFeedback(Point pointer, EventFlags flags);
    void logBegin();
    void logEnd(const DragStart& start, const std::optional<MoveResult>& result, const std::optional<Rect>& final,
                const std::optional<Target>& target);
    std::string bundleOf(std::int32_t pid) const;

    Services services_;
    std::int64_t dragID_ = 0;
    bool tracking_ = false;
    bool moving_ = false;
    std::optional<Rejection> preflightRejected_;
    std::optional<DragStart> start_;
    std::optional<SteadyTime> lastProbe_;
    std::optional<Motion> lastMotion_;
    std::optional<std::int64_t> recheckQueuedFor_;  // the drag whose re-check waits
    std::optional<Release> waitingRelease_;         // of drag dragID_ when set
    bool beginLogged_ = false;
};

}  // namespace pivora
