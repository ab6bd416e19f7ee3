// The slot engine fixture with real registrations: two slots side by side on a
// 1920 × 1080 display, and windows registered through the manager as the shell does.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "slot_engine_fixture.h"

namespace pivora {

inline constexpr std::int32_t mailPid = 100;
inline constexpr std::int32_t notesPid = 200;

// A proof as RegistrationMatcher::prove gives one for the window.
inline RegistrationMatcher::ProveResult proofOf(std::uint32_t number, std::int32_t pid,
                                                const std::string& method = "window number") {
    return {WindowProof{number, pid, 1'700'000'000.0, method}, method};
}

class RegistrationFixture : public SlotEngineFixture {
protected:
    using Lines = std::vector<std::string>;

    const Rect leftFrame{0, 0, 960, 1080};
    const Rect rightFrame{960, 0, 960, 1080};
    const SlotFrames frames{{{left, leftFrame}, {right, rightFrame}}};

    // An untitled window, so that log lines show the application name as the label.
    std::uint32_t openWindow(std::int32_t pid, SimWindowSpec spec = {}) {
        const std::uint32_t number = desktop.addWindow(pid, std::move(spec));
        EXPECT_NE(number, 0u);
        return number;
    }

    void registerInto(const SlotKey& key, std::uint32_t number, const std::string& appName,
                      RegistrationMatcher::ProveResult proven = {std::nullopt, "no proof in this test"},
                      const std::string& source = "drag+Option") {
        const Element element = desktop.windowElement(number);
        onWorker(
            [&] { manager->registrar().registerWindow(element, element.pid, appName, key, frames, source, proven); });
    }

    std::vector<std::string> appNames(const SlotKey& key) {
        std::vector<std::string> names;
        for (const auto& entry : entries(key)) names.push_back(entry->appName);
        return names;
    }
};

}  // namespace pivora
