// The window server's list of windows, front to back, as loosely typed facts: a field
// the server did not give (or gave in another type) is absent, and callers filter.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "desktop/geometry.h"
#include "desktop/window_manager.h"

namespace pivora {

struct WindowInfo {
    std::optional<std::int64_t> number;  // window number ("CG#"): the client XID on X11
    std::optional<std::int64_t> ownerPid;
    std::optional<std::int64_t> layer;  // 0 for normal application windows
    std::optional<Rect> bounds;         // outer frame, global coordinates
    std::optional<double> alpha;        // absent when the window states none
    bool onScreen = true;               // mapped and not minimised
    bool fullScreen = false;            // covers its display, in front while the user works in it
};

// Layers other than 0, for the backends' mapping of window types and states.
namespace WindowLayer {
inline constexpr std::int64_t below = -1;
inline constexpr std::int64_t normal = 0;
inline constexpr std::int64_t above = 3;
inline constexpr std::int64_t dock = 20;
// Windows no window manager manages (override-redirect), by their _NET_WM_WINDOW_TYPE.
inline constexpr std::int64_t notification = 25;
inline constexpr std::int64_t menu = 101;       // pop-up, drop-down and torn-off menus, a combo box's list
inline constexpr std::int64_t unmanaged = 102;  // no type of the kinds here
inline constexpr std::int64_t tooltip = 200;
inline constexpr std::int64_t dnd = 500;  // the icon a drag and drop carries
}  // namespace WindowLayer

// An instant at which input came (a button press or release), kept by the window list so
// that what was on screen then can be read later.
struct InputMoment {
    std::uint64_t id = 0;
    std::uint32_t inputTime = 0;  // the input's time on the desktop's clock; 0 when unknown
    friend bool operator==(const InputMoment&, const InputMoment&) = default;
};

enum class WindowListOption {
    all,           // every managed window, minimised ones included
    onScreenOnly,  // visible windows only, desktop elements excluded
    // As onScreenOnly, with the mapped windows no window manager manages (menus, tooltips)
    // each in front of the managed window it lies above: for a hit test under the pointer.
    allLayers,
};

class WindowList {
public:
    WindowList() = default;
    WindowList(const WindowList&) = delete;
    WindowList& operator=(const WindowList&) = delete;
    virtual ~WindowList() = default;

    // Front to back. Nothing when the list is unavailable: no window manager runs, one is
    // handing the windows over to another, or the connection to the server broke. An empty
    // list is a desktop without windows, which needs no panel or dock to be real.
    virtual std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOption option) = 0;

    // Keeps the list as it is at this instant, for a later copy of what was on screen when
    // an input came. Any thread, at once: it sends the server a note and waits for nothing.
    // `inputTime`: the desktop's own time of that input (0: none), by which a desktop that
    // keeps the list of each button press and release as it comes finds the input's own
    // moment, however late this call. Nothing from a desktop that keeps no moments.
    virtual std::optional<InputMoment> markMoment(std::uint32_t /*inputTime*/) { return std::nullopt; }
    // The list as it was at `moment`. A desktop may read the windows no window manager
    // manages as they are now. Waits, bounded, while the moment is still on its way; a
    // moment long gone gives the list of now.
    virtual std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOption option, InputMoment /*moment*/) {
        return copyWindowInfo(option);
    }

    // One window's outer frame as the desktop last told it, minimised or not; nothing for a
    // window it does not know. The backends answer from what they keep, copying no list
    // and waiting for no server, so the interface thread may ask often (a drag's probes);
    // this fallback reads the whole list.
    virtual std::optional<Rect> knownFrame(std::int64_t number) {
        const std::optional<std::vector<WindowInfo>> list = copyWindowInfo(WindowListOption::all);
        if (!list) return std::nullopt;
        for (const WindowInfo& info : *list) {
            if (info.number == number) return info.bounds;
        }
        return std::nullopt;
    }

    // Waits, bounded, until the window manager has handled everything it was sent before
    // this call (a drag's last motion, say): its effects are then what a read sees. False
    // when the manager cannot be asked or did not answer in time; a desktop whose manager
    // acts at once has nothing to wait for.
    virtual bool awaitManager() { return true; }

    // The running window manager: its own name (EWMH _NET_WM_NAME of its check window), what
    // it offers and binds, as known without waiting for the server; nothing when none runs.
    virtual std::optional<WindowManagerFacts> windowManager() { return std::nullopt; }
};

}  // namespace pivora
