// Switching on the simulated desktop: a leftRight layout of two 960 x 1000 slots, windows
// placed on them, and switches run the way the shell posts them, with their verification
// played out on the virtual clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/switch_support.h"
#include "slot_engine_fixture.h"
#include "worker/window_server.h"

namespace pivora {

class SwitchFixture : public SlotEngineFixture {
protected:
    using Lines = std::vector<std::string>;

    const Rect leftFrame{0, 0, 960, 1000};
    const Rect rightFrame{960, 0, 960, 1000};
    const SlotFrames frames{{{left, leftFrame}, {right, rightFrame}}};

    std::uint32_t addWindowAt(std::int32_t pid, const std::string& title, const Rect& frame, SimQuirks quirks = {}) {
        const std::uint32_t number = desktop.addWindow(pid, {.title = title, .frame = frame, .quirks = quirks});
        EXPECT_NE(number, 0u);
        return number;
    }

    // A new window of the application on the slot's frame, registered there.
    std::uint32_t place(const SlotKey& key, std::int32_t pid, const std::string& appName, const std::string& title,
                        SimQuirks quirks = {}) {
        const std::uint32_t number = addWindowAt(pid, title, key == left ? leftFrame : rightFrame, quirks);
        registerWindow(key, number, appName);
        return number;
    }

    // The block the shell posts for a shortcut: the switch, then the unknown shown windows,
    // with the application frontmost as the shell sees it.
    void cycle(const SlotKey& slotKey, bool forward) {
        const auto frontPID = desktop.processes().frontmostApplication();
        onWorker([&] {
            manager->switcher().cycle(slotKey, frames, frontPID, forward);
            manager->restoreBridge().settleUnknownCurrent();
        });
    }

    // Plays the verification out: the samples until 750 ms and the recheck 75 ms later.
    // What is due now first, then one millisecond at a time, so that every delayed block
    // runs at its own moment.
    void runVerification(std::chrono::milliseconds span = std::chrono::milliseconds(900)) {
        advance(Duration::zero());
        for (auto ms = std::chrono::milliseconds(0); ms < span; ++ms) advance(std::chrono::milliseconds(1));
    }

    void cycleAndVerify(const SlotKey& slotKey, bool forward) {
        cycle(slotKey, forward);
        runVerification();
    }

    // The number of the window in front at the slot's centre, as the window list says.
    std::optional<std::int64_t> frontAt(const Rect& slot) {
        const auto window =
            frontWindowAt(WindowServer(desktop.windowList(), desktop.processes()).onScreen(), slot.center());
        if (!window) return std::nullopt;
        return window->number;
    }

    std::vector<SimRequest> activations() {
        std::vector<SimRequest> found;
        for (const SimRequest& request : desktop.requests()) {
            if (request.kind == SimRequest::Kind::activate) found.push_back(request);
        }
        return found;
    }

    // The one "RESULT #gen" line of the switch, or a failure naming how many there were.
    static std::string resultOf(const Lines& lines, std::int64_t gen) {
        const Lines found = startingWith(lines, "RESULT #" + std::to_string(gen) + ": ");
        if (found.size() != 1) return "(" + std::to_string(found.size()) + " result lines)";
        return found.front();
    }

    // The steps line without its elapsed time.
    static std::string stepsOf(const Lines& lines) {
        const Lines found = startingWith(lines, "  steps: ");
        if (found.size() != 1) return "(" + std::to_string(found.size()) + " steps lines)";
        const std::string& line = found.front();
        return line.substr(0, line.rfind(" ["));
    }
};

}  // namespace pivora
