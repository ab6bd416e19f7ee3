// The simulated desktop's display face: whatever list the test set.
#pragma once

#include "desktop/displays.h"
#include "desktop/sim/sim_state.h"

namespace pivora {

class SimDisplays final : public Displays {
public:
    explicit SimDisplays(SimState& state) : state_(state) {}

    std::vector<DisplayFacts> connectedDisplays() override {
        std::lock_guard lock(state_.mutex);
        return state_.displays;
    }

private:
    SimState& state_;
};

}  // namespace pivora
