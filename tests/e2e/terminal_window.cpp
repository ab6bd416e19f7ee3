/*
 * Runs an xterm for the length of an object's life and judges how well a frame fits a slot. The
 * constructor spawns the process, then polls the window list until an entry carries its pid; the
 * destructor ends that same process. The step that cell() reads from the window's hints is what
 * fillsSlot() takes as its tolerance.
 */
#include "terminal_window.h"

#include <signal.h>

#include <xcb/xcb.h>
#include <xcb/xcb_icccm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "support/eventually.h"

namespace pivora {

namespace {

// A bound for a loaded machine: a compositing manager on software rendering maps slowly.
constexpr auto listedDeadline = std::chrono::seconds(30);
constexpr double rounding = 3;

}  // namespace

TerminalWindow::TerminalWindow(const std::string& title, int x, int y, const std::filesystem::path& folder,
                               const WindowServer& windows) {
    // An inner border of 3 rather than 2 makes its base size 6: with 2, the left slot under
    // the pinned openbox theme would hold whole cells of its font.
    const std::vector<std::string> arguments{"-T", title,       "-b",
                                             "3",  "-geometry", "80x24+" + std::to_string(x) + "+" + std::to_string(y)};
    if (spawnProgram("/usr/bin/xterm", {}, folder / ("xterm-" + title + ".out"), process_, arguments) != 0) return;
    eventually(
        [&] {
            for (const CGWin& listed : windows.onScreen()) {
                if (listed.pid == process_.pid) {
                    window_ = Element::forWindow(process_.pid, static_cast<std::uint32_t>(listed.number));
                    return true;
                }
            }
            return false;
        },
        listedDeadline);
}

TerminalWindow::~TerminalWindow() {
    if (process_.pidfd < 0) return;
    ::kill(process_.pid, SIGTERM);
    waitForExit(process_, listedDeadline);
}

std::optional<Size> TerminalWindow::cell() const {
    // A connection of its own for each call, to the display DISPLAY names. xcb_connect returns an
    // object even when it fails, so it is disconnected on every return path.
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(xcb_connect(nullptr, nullptr),
                                                                                  &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) return std::nullopt;
    xcb_size_hints_t hints{};
    // Hints may arrive without resize increments; the flag tells that case from a real step.
    if (!xcb_icccm_get_wm_normal_hints_reply(
            connection.get(), xcb_icccm_get_wm_normal_hints(connection.get(), window_.window), &hints, nullptr) ||
        !(hints.flags & XCB_ICCCM_SIZE_HINT_P_RESIZE_INC)) {
        return std::nullopt;
    }
    return Size{double(hints.width_inc), double(hints.height_inc)};
}

bool fillsSlot(const Rect& frame, const Rect& slot, Size step) {
    const auto shortBy = [](double side, double slotSide, double stepSide) {
        // For a slot side of 701 and a step of 7, sides above 691 and up to 704 pass. A step of 0
        // counts as one pixel.
        return side <= slotSide + rounding && side > slotSide - std::max(stepSide, 1.0) - rounding;
    };
    return std::abs(frame.x - slot.x) <= rounding && std::abs(frame.y - slot.y) <= rounding &&
           shortBy(frame.width, slot.width, step.width) && shortBy(frame.height, slot.height, step.height);
}

}  // namespace pivora
