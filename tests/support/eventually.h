// Waiting, within a bound, for what another thread or process brings about.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace pivora {

// True once `condition` holds, false when it did not within `patience`. Between tries it
// sleeps for `pause`; without one it only yields, for conditions that pace themselves (an X
// round trip) or that do the work they wait for.
inline bool eventually(const std::function<bool()>& condition,
                       std::chrono::steady_clock::duration patience = std::chrono::seconds(10),
                       std::chrono::steady_clock::duration pause = {}) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (pause > pause.zero()) {
            std::this_thread::sleep_for(pause);
        } else {
            std::this_thread::yield();
        }
    }
    return true;
}

}  // namespace pivora
