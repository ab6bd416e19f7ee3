// Small pieces that switching, its verification and the restore bridge share.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "desktop/accessibility.h"
#include "desktop/clock.h"
#include "desktop/desktop.h"
#include "desktop/element.h"
#include "desktop/geometry.h"
#include "worker/window_server.h"

namespace pivora {

// The first window of `windows` (front to back) whose bounds contain the point.
std::optional<CGWin> frontWindowAt(const std::vector<CGWin>& windows, Point point);

// The desktop's window list as the window server gives it.
inline WindowServer windowServer(Desktop& desktop) { return {desktop.windowList(), desktop.processes()}; }

// An application element with the switch's messaging timeout.
Element applicationElement(Accessibility& accessibility, std::int32_t pid);

// Whole milliseconds since `start`.
std::int64_t millisSince(Clock& clock, SteadyTime start);

// "Optional(true)", "Optional(false)" or "nil", as the switch lines write a Boolean that
// may be unknown.
std::string optionalText(std::optional<bool> value);

// Runs a block once: at the first call, else as it goes.
class RunOnce {
public:
    explicit RunOnce(std::function<void()> block) : block_(std::move(block)) {}
    ~RunOnce() { (*this)(); }
    RunOnce(const RunOnce&) = delete;
    RunOnce& operator=(const RunOnce&) = delete;

    void operator()() {
        if (const std::function<void()> block = std::exchange(block_, nullptr)) block();
    }

private:
    std::function<void()> block_;
};

// A status or error code as the step texts write it: signed decimal.
template <typename Code>
std::string codeText(Code code) {
    return std::to_string(static_cast<long long>(code));
}

}  // namespace pivora
