// Mail and Files on a simulated desktop of their own, with an open-window scanner over it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <unordered_set>

#include "desktop/sim/sim_desktop.h"
#include "input/open_window_scanner.h"
#include "log/log_redactor.h"

namespace pivora::scanner_desk {

inline constexpr std::int32_t mail = 500;
inline constexpr std::int32_t files = 600;
inline constexpr double mailStart = 1'700'000'000.5;
inline const Rect frame{100, 50, 800, 600};

// The sample of `rect` at the fractions, as the scanner places it inside the 24-point inset.
inline Point sample(const Rect& rect, double fx, double fy) {
    return {rect.x + 24 + fx * (rect.width - 48), rect.y + 24 + fy * (rect.height - 48)};
}

// Mail and Files, and a scanner that sees through `panels`.
struct Desk {
    Desk() {
        EXPECT_TRUE(desktop.addProcess({.pid = mail, .startTime = mailStart, .name = "Mail"}));
        EXPECT_TRUE(desktop.addProcess({.pid = files, .name = "Files"}));
    }

    std::uint32_t add(std::int32_t pid, SimWindowSpec spec) { return desktop.addWindow(pid, std::move(spec)); }
    Element element(std::uint32_t number) { return desktop.windowElement(number); }

    SimDesktop desktop;
    LogRedactor redactor;
    std::unordered_set<std::int64_t> panels;
    OpenWindowScanner scanner{desktop.accessibility(), desktop.windowList(), desktop.processes(), redactor,
                              [this] { return panels; }};
};

}  // namespace pivora::scanner_desk
