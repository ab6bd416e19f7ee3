// The open windows of other applications as the accessibility layer and the window list
// show them: the list of those that may still be registered, one window-server window to
// its accessibility window, the hit-test rule for an uncovered point of a window, and the
// probes the launch restore asks of an application's windows. Synchronous; the worker
// thread's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "desktop/accessibility.h"
#include "desktop/element.h"
#include "desktop/geometry.h"
#include "desktop/processes.h"
#include "desktop/window_list.h"
#include "engine/slot_model.h"
#include "input/open_window.h"
#include "persistence/stack_front_facts.h"
#include "worker/ax.h"
#include "worker/window_server.h"

namespace pivora {

class LogRedactor;

class OpenWindowScanner {
public:
    // The window numbers of this program's own click-through panels, which hit tests see
    // through.
    using DecorativePanelNumbers = std::function<std::unordered_set<std::int64_t>()>;

    // How many of an application's registrable windows carry an accessibility identifier.
    struct IdentifierCounts {
        std::size_t windows = 0;
        std::size_t present = 0;     // a non-empty identifier
        std::size_t absent = 0;      // windows - present
        std::size_t duplicated = 0;  // windows whose identifier another one has too
        friend bool operator==(const IdentifierCounts&, const IdentifierCounts&) = default;
    };

    // An application's registrable window with its frame, which may be unreadable.
    struct FramedWindow {
        Element element;
        std::optional<Rect> frame;
    };

    // Which accessibility window a window-server window is.
    struct Resolution {
        enum class Kind { resolved, ambiguous, none };
        Kind kind = Kind::none;
        std::optional<Element> element;  // resolved only
        std::string text;                // how it was resolved, or why it is ambiguous
        // Ambiguous behind the front window of a stack: how many of the stack's windows are
        // registered.
        std::size_t registeredInStack = 0;

        static Resolution resolved(Element element, std::string how) {
            return {Kind::resolved, element, std::move(how)};
        }
        static Resolution ambiguous(std::string reason, std::size_t registeredInStack = 0) {
            return {Kind::ambiguous, std::nullopt, std::move(reason), registeredInStack};
        }
        static Resolution none() { return {}; }
        friend bool operator==(const Resolution&, const Resolution&) = default;
    };

    // Every argument must outlive the scanner.
    OpenWindowScanner(Accessibility& accessibility, WindowList& windowList, Processes& processes, LogRedactor& redactor,
                      DecorativePanelNumbers decorativePanels);

    // The windows of other applications on screen that may still be registered, sorted by
    // application name, title and number; a window already registered gives no row.
    // `previous` is the list shown now: a row of it keeps its window once that window has
    // gone behind another of its stack. Appends one "OPEN WINDOW:" line per window looked at.
    std::vector<OpenWindow> scan(const std::vector<SlotModel::RegisteredWindow>& registered,
                                 const std::vector<OpenWindow>& previous, std::vector<std::string>& diagnostics) const;

    // The accessibility window of `window` among its application's registrable windows
    // (`pidWindows`: the application's on-screen windows, front to back). Of several at its
    // frame, only the unregistered one or the front one of the stack can be singled out.
    Resolution resolve(const CGWin& window, const std::vector<FramedWindow>& axWindows,
                       const std::vector<CGWin>& pidWindows, const std::vector<Element>& registered) const;

    // Nothing while the row's window is still the one listed, unregistered, at the listed
    // frame; else why not.
    std::optional<std::string> validate(const OpenWindow& row, const std::vector<Element>& registered) const;

    // The application's registrable windows, front first, each with its frame.
    std::vector<FramedWindow> framedWindows(std::int32_t pid) const;

    // The first of 25 sample points of `rect` inset by 24 at which window `number` is the
    // topmost window of the on-screen list; nothing when there is none, the inset leaves
    // nothing, or the list is unreadable.
    std::optional<Point> uncoveredPoint(std::int64_t number, const Rect& rect) const;

    // The accessibility window at a point (a part of a window answers with its window);
    // nothing when the read fails.
    std::optional<Element> windowAt(Point point) const;

    // What the stack-front check decides on for the application's windows at `frame`: its
    // on-screen stack and process start read before and after, the windows hit on the
    // uncovered left and right halves of the front window, its accessibility windows at the
    // frame and its main window.
    StackFrontFacts stackFrontFacts(std::int32_t pid, const Rect& frame) const;

    // Of the application's registrable windows, how many name an Attribute::identifier; zeros for
    // an application that gives none (or is gone).
    IdentifierCounts identifierCounts(std::int32_t pid) const;

private:
    // One scan's facts and what it has listed so far (open_window_scan.cpp).
    class Scan;

    // The application's element, with the messaging timeout that keeps a hung application
    // from stalling the worker.
    Element application(std::int32_t pid) const;
    // Its windows that may be registered, front first.
    std::vector<Element> registrableWindows(std::int32_t pid) const;
    // Its on-screen windows at `frame`, front to back.
    std::vector<CGWindowFact> stackAt(std::int32_t pid, const Rect& frame) const;

    AX ax_;
    WindowList& windowList_;
    Processes& processes_;
    WindowServer windowServer_;
    const DecorativePanelNumbers decorativePanels_;
};

}  // namespace pivora
