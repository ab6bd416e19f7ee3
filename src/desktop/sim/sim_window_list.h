// The simulated desktop's window list face.
#pragma once

#include "desktop/sim/sim_state.h"
#include "desktop/window_list.h"

namespace pivora {

class SimWindowList final : public WindowList {
public:
    explicit SimWindowList(SimState& state) : state_(state) {}

    std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOption option) override;
    std::optional<std::string> windowManagerName() override;

private:
    SimState& state_;
};

}  // namespace pivora
