// The live facts every identity proof reads, gathered in one value so that the proofs
// decide from facts alone and run unchanged on facts a test or another builder supplies.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/accessibility.h"
#include "desktop/element.h"
#include "desktop/processes.h"
#include "desktop/window_list.h"
#include "persistence/ax_window_fact.h"
#include "persistence/cgwindow_fact.h"
#include "persistence/process_presence.h"
#include "persistence/stack_front_check.h"
#include "persistence/stack_front_facts.h"

namespace pivora {

class DisplayRegistry;
class Log;
class LogRedactor;

struct RestoreEnvironment {
    // What the running application with a process id says about itself.
    struct App {
        std::optional<std::string> bundleID;
        std::optional<double> launchTime;   // seconds since 1970
        std::optional<double> sysctlStart;  // the kernel's start; looked up only without a launch time
    };

    // Each reader below defaults to "nothing known", so a builder sets only what it has.
    bool isTrusted = false;
    std::function<bool(const std::string& display)> isDisplayActive = [](const std::string&) { return false; };
    // Nothing when no running application has the process id.
    std::function<std::optional<App>(std::int32_t pid)> app = [](std::int32_t) { return std::optional<App>{}; };
    // The layer-0 windows of one window-server list, read when the environment was built.
    std::vector<CGWindowFact> cgWindows;
    // The application's windows, read at each call (never cached: a proof must see them as
    // they are now).
    std::function<std::vector<AXWindowFact>(std::int32_t pid)> axWindows = [](std::int32_t) {
        return std::vector<AXWindowFact>{};
    };
    // Whether two elements denote the same window.
    std::function<bool(const Element&, const Element&)> same = [](const Element& a, const Element& b) {
        return a == b;
    };
    // The signal-0 probe; empty when the builder has none.
    std::function<ProcessPresence(std::int32_t pid)> processPresence;
    std::function<std::optional<double>(std::int32_t pid)> startTime = [](std::int32_t) {
        return std::optional<double>{};
    };
    // The same start in its boot's clock ticks, which tells a process instance apart across
    // runs whatever the wall clock did.
    std::function<std::optional<BootStart>(std::int32_t pid)> bootStart = [](std::int32_t) {
        return std::optional<BootStart>{};
    };
    // Reads a fresh window-server list at each call (empty when unavailable); empty when
    // the builder has none.
    std::function<std::vector<CGWindowFact>()> cgWindowsNow;
    // Which window is in front of the application's stack at a frame; empty when the
    // builder has no such check.
    std::function<StackFrontCheck(std::int32_t pid, const Rect& frame)> stackFrontCheck;
    // True when the list for cgWindows could not be read (cgWindows is then empty).
    bool cgListUnavailable = false;
    // The window-server number of a window element where the desktop can name it. Where it
    // can, proofs need no frame comparison.
    std::function<std::optional<std::uint32_t>(const Element& window)> windowNumber = [](const Element&) {
        return std::optional<std::uint32_t>{};
    };
    // The window `number` of the process when it still exists but its application hid it,
    // so that it is in no window list; nothing otherwise.
    std::function<std::optional<Element>(std::int32_t pid, std::uint32_t number)> withdrawnWindow =
        [](std::int32_t, std::uint32_t) { return std::optional<Element>{}; };
    // The class of a window element (Attribute::windowClass), read at each call; nothing when it
    // names none.
    std::function<std::optional<std::string>(const Element& window)> windowClass = [](const Element&) {
        return std::optional<std::string>{};
    };
    // The name its application runs under (Attribute::windowInstance), alike.
    std::function<std::optional<std::string>(const Element& window)> windowInstance = [](const Element&) {
        return std::optional<std::string>{};
    };

    // The facts of the desktop, read now: the window list of all windows, the active
    // displays (copied from the registry under its lock), trust; the other readers read the
    // desktop when called, each application element with a 0.5 s messaging timeout. The
    // result refers to the arguments, which must outlive it: build one per operation.
    static RestoreEnvironment live(Accessibility& accessibility, WindowList& windowList, Processes& processes,
                                   const DisplayRegistry& displays, LogRedactor& redactor);

    // What is known of the stack of an application's windows at a frame, read now.
    using StackFrontFactsReader = std::function<StackFrontFacts(std::int32_t pid, const Rect& frame)>;

    // live(), with a stack-front check that decides on the facts `readFacts` gathers; with a
    // `log`, each decision writes one line to it.
    static RestoreEnvironment liveWithStackFront(Accessibility& accessibility, WindowList& windowList,
                                                 Processes& processes, const DisplayRegistry& displays,
                                                 LogRedactor& redactor, StackFrontFactsReader readFacts,
                                                 Log* log = nullptr);

    // Of `windows` (an application's), the one the desktop names as window `number`.
    // `named` is false where it names the number of none of them: then only their frames
    // can tell them apart.
    struct NumberedWindow {
        bool named = false;
        std::optional<AXWindowFact> window;
    };
    NumberedWindow numbered(const std::vector<AXWindowFact>& windows, std::uint32_t number) const;

    // The process still has window `number`: listed, or hidden by its application.
    bool stillHasWindow(std::int32_t pid, std::uint32_t number) const;
};

}  // namespace pivora
