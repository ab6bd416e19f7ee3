// The simulated desktop's process face.
#pragma once

#include "desktop/processes.h"
#include "desktop/sim/sim_state.h"

namespace pivora {

class SimProcesses final : public Processes {
public:
    explicit SimProcesses(SimState& state) : state_(state) {}

    int signalZero(std::int32_t pid) override;
    std::optional<double> startTime(std::int32_t pid) override;
    std::optional<BootStart> bootStart(std::int32_t pid) override;
    std::optional<RunningApplication> application(std::int32_t pid) override;
    std::optional<ApplicationIcon> icon(std::int32_t pid, std::uint32_t side) override;
    std::optional<std::int32_t> frontmostApplication() override;
    // Activates the process's front visible window; ProcessStatus::noWindow without one.
    std::int32_t activateFrontWindow(std::int32_t pid) override;
    std::int32_t ownPid() override;

private:
    SimState& state_;
};

}  // namespace pivora
