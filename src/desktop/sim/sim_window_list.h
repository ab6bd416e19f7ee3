// The simulated desktop's window list face.
#pragma once

#include <array>
#include <map>

#include "desktop/sim/sim_state.h"
#include "desktop/window_list.h"

namespace pivora {

class SimWindowList final : public WindowList {
public:
    explicit SimWindowList(SimState& state) : state_(state) {}

    std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOption option) override;
    // A moment keeps the lists as they are when it is marked, for as long as the desktop lives.
    std::optional<InputMoment> markMoment(std::uint32_t inputTime) override;
    std::optional<std::vector<WindowInfo>> copyWindowInfo(WindowListOption option, InputMoment moment) override;
    std::optional<Rect> knownFrame(std::int64_t number) override;
    // The manager acts at once; it answers unless a test starves it.
    bool awaitManager() override;
    std::optional<WindowManagerFacts> windowManager() override;

private:
    // The caller holds the state's lock.
    std::optional<std::vector<WindowInfo>> listLocked(WindowListOption option) const;

    SimState& state_;
    // Under the state's lock.
    std::map<std::uint64_t, std::array<std::optional<std::vector<WindowInfo>>, 3>> moments_;
};

}  // namespace pivora
