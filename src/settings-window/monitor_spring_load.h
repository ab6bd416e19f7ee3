// Spring-loading of the display chips: a drag inside the settings window that rests on an
// active display's chip for half a second makes that display the edited one, so that a row
// can be carried over to another display's slots. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "desktop/clock.h"

namespace pivora {

class DisplayRegistry;
class SettingsStore;

class MonitorSpringLoad {
public:
    static constexpr double restSeconds = 0.5;

    // Runs `check` on the main thread once `delay` has passed; never cancelled.
    using Schedule = std::function<void(Duration delay, std::function<void()> check)>;

    struct Services {
        SettingsStore& settings;
        const DisplayRegistry& displays;
        Schedule schedule;
        // The chip a drag rests on, shared by all chips. Its owner outlives every check it
        // schedules.
        std::optional<std::string>& hovering;
    };

    explicit MonitorSpringLoad(Services services) : services_(std::move(services)) {}

    // Only a drag carrying text over an active display's chip is taken.
    bool validate(const std::string& monitorID, bool carriesText) const;
    // A taken drag entered the chip: after the rest, the display becomes the edited one if
    // the drag still rests on that chip then.
    void entered(const std::string& monitorID);
    void exited() { services_.hovering.reset(); }

private:
    Services services_;
};

}  // namespace pivora
