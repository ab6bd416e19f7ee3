// The real clocks.
#pragma once

#include "desktop/clock.h"

namespace pivora {

// Reads the standard library's clocks: now() never runs backwards, while secondsSince1970()
// follows wall-clock changes.
class SteadyClock final : public Clock {
public:
    SteadyTime now() override { return std::chrono::steady_clock::now(); }
    double secondsSince1970() override {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    }
};

}  // namespace pivora
